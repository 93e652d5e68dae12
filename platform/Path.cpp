/*
 * Converts file names between raw bytes and QString so that each name survives the round trip.
 * Decoding tries a UTF-8 sequence at each position and escapes a single byte when there is none.
 * Encoding copies ordinary text in runs and turns each escape back into its byte.
 */
#include "Path.h"

namespace platform {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // escaped byte b is kEscapeBase + b, b >= 0x80

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when the bytes
// there do not form one (overlong forms, surrogates and values past U+10FFFF
// count as invalid, as the standard says).
int validSequenceLength(const QByteArray &bytes, qsizetype i, char32_t *codePoint)
{
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // Refusing surrogates keeps escapes unambiguous: ED B2 80 would decode to U+DC80, which
    // encodes back as the single byte 80. The minimum refuses overlong forms, such as C0 AF, whose
    // value 0x2F is below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

void appendCodePoint(QString &path, char32_t codePoint)
{
    if (QChar::requiresSurrogates(codePoint)) {
        path.append(QChar(QChar::highSurrogate(codePoint)));
        path.append(QChar(QChar::lowSurrogate(codePoint)));
    } else {
        path.append(QChar(char16_t(codePoint)));
    }
}

} // namespace

QString pathFromBytes(const QByteArray &bytes)
{
    QString path;
    path.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t codePoint = 0;
        const int length = validSequenceLength(bytes, i, &codePoint);
        if (length == 0) {
            // Byte FF becomes U+DCFF. Only this byte is consumed, so a valid sequence starting at
            // the next one is still found.
            path.append(QChar(kEscapeBase + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        appendCodePoint(path, codePoint);
        i += length;
    }
    return path;
}

QByteArray pathToBytes(const QString &path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) { bytes.append(path.mid(runStart, end - runStart).toUtf8()); };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        const bool escapedByte = unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
        // A real pair can end in the escape range: U+1F480 is D83D DC80. Its second half must stay
        // in the run, or the character would be torn apart.
        const bool partOfPair = i > 0 && QChar::isHighSurrogate(path[i - 1].unicode());
        if (escapedByte && !partOfPair) {
            flushRun(i);
            bytes.append(static_cast<char>(unit - kEscapeBase));
            runStart = i + 1;
        }
    }
    // Text after the last escape, or the whole path when there is none, is still waiting here.
    flushRun(path.size());
    return bytes;
}

} // namespace platform
