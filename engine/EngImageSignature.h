#pragma once

#include "engine/EngPictureFacts.h"
#include "engine/EngPictureFile.h"
#include "engine/EngPictureParts.h"
#include "engine/EngScanReport.h"
#include "engine/EngStoredPictures.h"
#include "platform/FileIcon.h"
#include "platform/FileSystem.h"
#include "platform/Geometry.h"
#include "platform/ImageLoader.h"
#include "platform/OpenFile.h"
#include "src/differences.h"
#include "src/signature.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

// One picture file as the engine and the views know it: an immutable value
// (its path, signature, what the views show of it, and the tunables it was
// signed with) and one owner of its bulky parts, the thumbnail and colour
// counts, held in memory or read from a signature store (EngPictureParts).
// Made complete or not at all; afterwards only the check marks change, the
// stamp's change time when the program itself puts the file back, and where
// the bulky parts are.
//
// Each accessor says what it may read: memory only, the store (a SQLite read),
// or the file (a whole decode, never on the GUI thread). Unless its comment
// says otherwise, an accessor reads memory only.
class EngImageSignature {
public:
    // Thumbnails are this many units wide, their height in proportion.
    static constexpr int kThumbnailWidth = 120;

    // None when the picture cannot be signed (logged) or shown (not logged).
    // The record copies the context's tunables: the context may change or go.
    static std::shared_ptr<EngImageSignature> initWithPathFile_withContext(const QString &path,
                                                                           const SigContext_ *context);
    // The same for a file a walk opened: every reading of the file goes
    // through that one opening. A picture that cannot be read is also added
    // to the report, when there is one.
    static std::shared_ptr<EngImageSignature> initWithPictureFile_withContext(const EngPictureFile &picture,
                                                                              const SigContext_ *context,
                                                                              EngScanReport *report = nullptr);
    // The same, given what the platform loader read of the file's header
    // (none when it recognised none), for a caller that needed it first.
    static std::shared_ptr<EngImageSignature>
    initWithPictureFile_header_withContext(const EngPictureFile &picture,
                                           const std::optional<platform::ImageLoader::Header> &header,
                                           const SigContext_ *context, EngScanReport *report = nullptr);

    // Signature and histogram of an open picture file, whose header declared
    // `declared` to the platform loader: SIG_OK, or why it could not be
    // signed, with the picture's size in *size (when given) once known. The
    // file's name (`path`) chooses the first decoder. A picture over the
    // limits is refused before any decoder runs, and no decoder reads more of
    // the file than the declared size can need.
    static SigStatus_ fillSignature(const platform::OpenFile &file, const QString &path,
                                    const std::optional<QSize> &declared, const SigContext_ *context,
                                    SigSignature_ *signature, SigHistogram_ *histogram,
                                    const SigRowVisitor_ *visitor = nullptr, SigPictureSize_ *size = nullptr);
    // The store's row a record reads its thumbnail and colour counts from.
    using StoredRow = EngPictureParts::StoredRow;
    // The record of a picture signed before, from what a store kept of it; none
    // when the kept signature does not have the context's length. Given where
    // the store keeps the thumbnail, the record reads it from there when asked
    // instead of holding it.
    static std::shared_ptr<EngImageSignature>
    initWithPictureFile_storedPicture(const EngPictureFile &picture, const SigContext_ *context,
                                      const EngStoredPicture &stored,
                                      std::optional<StoredRow> storedRow = std::nullopt);
    // What a store keeps of the record. Reads the parts not held from the
    // store, or from the file as histogram() does: for the workers that sign
    // and store pictures, which call it while the record holds them all.
    EngStoredPicture storedPicture() const;

    // Whether the file declares a picture over the context's limits: by the
    // size the platform loader read from its header (`declared`) or, when that
    // loader cannot tell, by the size libgd's most lenient readers would
    // allocate. Such a file is refused before any decoder runs, so a small
    // file that declares a huge picture costs no memory; a file whose size
    // nothing can tell goes to the decoders, which check the limits again.
    static bool declaresOversizedPicture(const platform::OpenFile &file, const std::optional<QSize> &declared,
                                         const SigContext_ *context);

    // Made only by the factories above (the key is theirs), in one
    // allocation with its shared count.
    class Key {
        Key() = default;
        friend class EngImageSignature;
    };
    struct Made;
    EngImageSignature(Key, Made made, EngCompactHistogram counts, std::variant<QByteArray, StoredRow> thumbnail);
    ~EngImageSignature();
    EngImageSignature(const EngImageSignature &) = delete;
    EngImageSignature &operator=(const EngImageSignature &) = delete;

    const QString &pathfile() const { return _pathfile; }
    QString filename() const;
    const platform::FileIcon &icon() const { return _icon; }
    // The thumbnail, decoded when asked for, from memory or the store: the
    // record holds it compressed, or reads it from its store's row (a SQLite
    // read). Never reads the file: null when the store no longer has it, and
    // a view then reads the file in the background (see PictureCache).
    QImage thumbnailFromMemoryOrStore() const;
    std::uint64_t size() const { return _size; }
    QString sizeText() const;
    platform::Size resolution() const { return {double(_width), double(_height)}; }
    QString resolutionText() const;
    // When the file's contents last changed, as it was when signed (0 when
    // that could not be read).
    std::int64_t modifiedNanoseconds() const;
    // What the file told of the picture while it was signed (see EngPictureFacts).
    const EngPictureFacts &pictureFacts() const { return _facts; }
    // A protected picture is never checked: every command that checks
    // pictures passes it by, whatever it asks, and what reads the checks
    // (a removal first) never sees it checked, even while it is being
    // protected on another thread.
    bool flagSelected() const
    {
        return _flagSelected.load(std::memory_order_relaxed) && !flagProtected();
    }
    void setFlagSelected(bool selected)
    {
        _flagSelected.store(selected && !flagProtected(), std::memory_order_relaxed);
    }
    // The picture lies in a folder the user protects; protecting it unchecks it.
    bool flagProtected() const { return _flagProtected.load(std::memory_order_relaxed); }
    void setFlagProtected(bool isProtected)
    {
        _flagProtected.store(isProtected, std::memory_order_relaxed);
        if (isProtected)
            setFlagSelected(false);
    }

    // Whether the path still holds the very file that was signed, unchanged
    // (a symbolic link counting as itself): only such a file is the one the
    // user saw and may check for removal. Reads the file's status.
    bool fileUnchanged() const;
    // The program itself put the file back (Undo of a move to the Trash):
    // the move changed its status-change time, not its contents. Takes the
    // file's change time as it is now if nothing else changed. Reads the
    // file's status.
    void noteMovedBack();

    const SigSignature_ *feature() const { return &_feature; }
    // The colour counts, made full from the compact form the record holds, or
    // once it let them go, read from the store, and when the store let the
    // row go, from the file while it is unchanged (a whole decode, with the
    // tunables the record was signed with): for the grouping's workers, never
    // the GUI thread. None (no panels, equal to no other counts) when they are
    // no longer anywhere: the store let the row go and the file changed.
    SigHistogram_ histogram() const;
    // From now on the record reads its colour counts from the store its row
    // is in when asked, instead of holding them (a record whose row is not
    // written yet lets them go once it is): for a scan's grouping to call when
    // tests that read them will be few. A record without a store keeps them.
    void keepColourCountsInStore();
    // Holds the colour counts again (read once as histogram() reads them),
    // for when tests that read them will be many.
    void keepColourCountsInMemory();
    // A store has written the record's row: from now on the record reads its
    // thumbnail from there, and its colour counts once they may go. A row is
    // written once (see EngPictureParts).
    void keptInStore(StoredRow row);
    // Where the thumbnail and colour counts are now.
    EngPictureParts::State partsState() const { return _parts.state(); }
    // The store's row the record was made from or written to; none before one is written.
    std::optional<StoredRow> storedRow() const { return _parts.row(); }
    // The signature's norm, computed once: distances need it for every pair.
    double featureNorm() const { return _featureNorm; }

    // The record keeps no cache that could be dropped.
    void cleanCache() {}

    // The bytes the record takes in memory, its parts included.
    std::size_t memoryUse() const;

private:
    // The tunables of the signature computation, copied from the context the
    // record was signed with: reading the picture again signs it as it was
    // signed, whatever the next scan sets, and after its context is gone.
    struct Tunables {
        std::uint32_t maxWidth = 0, maxHeight = 0, lambdas = 0;
        std::int32_t enableAutocrop = 0;
        double pRatio = 0, noiseCutoff = 0, contrastBarrierForCropping = 0, maxCroppingRatio = 0;

        static Tunables of(const SigContext_ &context);
        SigContext_ context() const;
    };
    // The name's stamp as it was met (see EngPictureFile), but for its change
    // time, which Undo of a move to the Trash takes anew (_changedNanoseconds).
    struct MetStamp {
        platform::FileIdentity identity;
        std::uint64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::uint64_t contentHash = 0;
    };

    std::optional<platform::NameStamp> nameStamp() const;
    QByteArray compressedThumbnail() const;
    // Memory, the store, or the file, as histogram() reads them.
    EngCompactHistogram compactHistogram() const;
    std::optional<EngStoredPicture> fromStore() const;
    std::optional<EngStoredPicture> fromStoreOrFile() const;

    // Thread rule: the fields up to _parts are set once, while the record is
    // made, and read from any thread without a lock; of them, only the check
    // marks and the change time change afterwards, each an atomic. The bulky
    // parts have their own lock (EngPictureParts). The resolution in whole
    // pixels and the stamp without its change time keep the record as small
    // as before it copied its tunables: a scan holds a hundred thousand.
    QString _pathfile;
    SigSignature_ _feature{};
    double _featureNorm = 0;
    std::uint32_t _width = 0, _height = 0; // the resolution, in whole pixels
    std::uint64_t _size = 0;
    platform::FileIcon _icon;
    EngPictureFacts _facts;
    Tunables _tunables;
    MetStamp _stamp;
    std::atomic<std::int64_t> _changedNanoseconds{0};
    bool _stamped = false; // the name could be examined when it was met
    std::atomic<bool> _flagSelected{false};
    std::atomic<bool> _flagProtected{false};
    EngPictureParts _parts;
};
