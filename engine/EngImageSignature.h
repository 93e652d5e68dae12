#pragma once

#include "engine/EngCompactHistogram.h"
#include "engine/EngPictureFacts.h"
#include "engine/EngPictureFile.h"
#include "engine/EngScanReport.h"
#include "engine/EngStoredPictures.h"
#include "platform/FileIcon.h"
#include "platform/FileSystem.h"
#include "platform/Geometry.h"
#include "platform/OpenFile.h"
#include "src/differences.h"
#include "src/signature.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// One picture file as the engine and the views know it: its signature and
// colour counts, what the views show of it, and its check mark. Made complete
// or not at all; afterwards only the check mark changes, and whether the
// thumbnail and colour counts are held or read from a signature store.
class EngImageSignature {
public:
    // Thumbnails are this many units wide, their height in proportion.
    static constexpr int kThumbnailWidth = 120;

    // None when the picture cannot be signed (logged) or shown (not logged).
    // The context must outlive the record.
    static std::shared_ptr<EngImageSignature> initWithPathFile_withContext(const QString &path,
                                                                           const SigContext_ *context);
    // The same for a file a walk opened: every reading of the file goes
    // through that one opening. A picture that cannot be read is also added
    // to the report, when there is one.
    static std::shared_ptr<EngImageSignature> initWithPictureFile_withContext(const EngPictureFile &picture,
                                                                              const SigContext_ *context,
                                                                              EngScanReport *report = nullptr);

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
    struct StoredRow {
        std::shared_ptr<EngStoredPictures> store;
        EngStoredPictures::Row row;
    };
    // The record of a picture signed before, from what a store kept of it; none
    // when the kept signature does not have the context's length. Given where
    // the store keeps the thumbnail, the record reads it from there when asked
    // instead of holding it.
    static std::shared_ptr<EngImageSignature>
    initWithPictureFile_storedPicture(const EngPictureFile &picture, const SigContext_ *context,
                                      const EngStoredPicture &stored,
                                      std::optional<StoredRow> storedRow = std::nullopt);
    EngStoredPicture storedPicture() const;

    // Whether the file declares a picture over the context's limits: by the
    // size the platform loader read from its header (`declared`) or, when that
    // loader cannot tell, by the size libgd's most lenient readers would
    // allocate. Such a file is refused before any decoder runs, so a small
    // file that declares a huge picture costs no memory; a file whose size
    // nothing can tell goes to the decoders, which check the limits again.
    static bool declaresOversizedPicture(const platform::OpenFile &file, const std::optional<QSize> &declared,
                                         const SigContext_ *context);

    ~EngImageSignature();
    EngImageSignature(const EngImageSignature &) = delete;
    EngImageSignature &operator=(const EngImageSignature &) = delete;

    const QString &pathfile() const { return _pathfile; }
    QString filename() const;
    const platform::FileIcon &icon() const { return _icon; }
    // The thumbnail, decoded when asked for (the record keeps it compressed,
    // or reads it from the store it came from). When the store no longer has
    // it, it is made again from the file while that is unchanged.
    QImage contents() const;
    std::uint64_t size() const { return _size; }
    QString sizeText() const;
    platform::Size resolution() const { return _resolution; }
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
    // user saw and may check for removal.
    bool fileUnchanged() const;
    // The program itself put the file back (Undo of a move to the Trash):
    // the move changed its status-change time, not its contents. Takes the
    // file's stamp as it is now if nothing else changed.
    void noteMovedBack();

    const SigSignature_ *feature() const { return &_feature; }
    // The colour counts, made full from the compact form the record keeps, or
    // read again once the record let them go. None (no panels, equal to no
    // other counts) when they are no longer anywhere: the store let the row go
    // and the file changed since it was signed.
    SigHistogram_ histogram() const;
    // From now on the record reads its colour counts from the store its row
    // is in when asked, instead of holding them (a record whose row is not
    // written yet lets them go once it is): for a scan's grouping to call when
    // tests that read them will be few. A record without a store keeps them.
    void keepColourCountsInStore();
    // Holds the colour counts again (read once from the store), for when tests
    // that read them will be many.
    void keepColourCountsInMemory();
    // A store has written the record's row: from now on the record reads its
    // thumbnail from there, and its colour counts once they may go.
    void keptInStore(StoredRow row);
    // The signature's norm, computed once: distances need it for every pair.
    double featureNorm() const { return _featureNorm; }

    // The record keeps no cache that could be dropped.
    void cleanCache() {}

    // The bytes the record takes in memory, its parts included.
    std::size_t memoryUse() const;

private:
    EngImageSignature() = default;
    static std::shared_ptr<EngImageSignature> makeEmpty(const EngPictureFile &picture, const SigContext_ *context);
    void finish(const SigContext_ *context, const platform::FileIcon &icon);
    QByteArray compressedThumbnail() const;
    EngCompactHistogram compactHistogram() const;
    std::optional<EngStoredPicture> readAgain() const;
    void letCountsGoIfStored();

    // Where the colour counts are: held, held until the row is written, or in the store.
    enum class Counts : std::uint8_t { Held, HeldUntilStored, InStore };

    QString _pathfile;
    SigSignature_ _feature{};
    const SigContext_ *_context = nullptr;
    // What the record holds or reads from a store, which may change while
    // views and tests read it.
    mutable std::mutex _heldLock;
    EngCompactHistogram _histogram;
    Counts _counts = Counts::Held;
    QByteArray _thumbnail; // compressed, see EngThumbnailCache; empty once a store keeps it
    std::optional<StoredRow> _storedRow;
    platform::Size _resolution;
    platform::FileIcon _icon;
    std::uint64_t _size = 0;
    std::optional<platform::NameStamp> _nameStamp; // under _heldLock: Undo takes it anew
    EngPictureFacts _facts;
    std::atomic<bool> _flagSelected{false};
    std::atomic<bool> _flagProtected{false};
    double _featureNorm = 0;
};
