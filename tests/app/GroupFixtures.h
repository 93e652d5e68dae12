#pragma once

// Groups of picture records made from files the test writes, as a scan
// leaves them: the first picture of a group unchecked, the later ones checked.

#include "engine/EngSimilarImages.h"

#include "tests/support/PictureRecords.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

class GroupMaker {
public:
    GroupMaker() = default;
    // Under `base` rather than the system's temporary folder.
    explicit GroupMaker(const std::string &base) : _records(base) {}

    // One picture per name, each group in a folder of its own so names may
    // repeat across groups. The format follows the extension; a larger
    // `side` makes larger files.
    std::shared_ptr<EngSimilarImages> group(const std::vector<std::string> &names, int side = 16)
    {
        const std::string folder = "g" + std::to_string(_groups.size()) + "/";
        std::shared_ptr<EngSimilarImages> made;
        for (const std::string &name : names) {
            auto picture = _records.make(folder + name, side, side, formatOf(name));
            if (made) {
                picture->setFlagSelected(true);
                made->addImageSignature(picture);
            } else {
                made = EngSimilarImages::initWithImage(picture);
            }
        }
        made->numberOfImages(); // every addition has landed
        _groups.push_back(made);
        return made;
    }

    const std::string &folder() const { return _records.folder(); }

private:
    static testsupport::Format formatOf(const std::string &name)
    {
        const std::string extension = std::filesystem::path(name).extension().string();
        if (extension == ".jpg")
            return testsupport::Format::Jpeg;
        if (extension == ".bmp")
            return testsupport::Format::Bmp;
        return testsupport::Format::Png;
    }

    // Declared first: the records point into it until the groups go.
    testsupport::PictureRecords _records;
    std::vector<std::shared_ptr<EngSimilarImages>> _groups;
};

// The paths of the group's pictures that are checked, in the order of addition.
inline QStringList checkedPaths(EngSimilarImages &group)
{
    QStringList paths;
    for (std::uint64_t i = 0; i < group.numberOfImages(); ++i) {
        if (const auto picture = group.imageAtIndex(i); picture->flagSelected())
            paths.append(picture->pathfile());
    }
    return paths;
}

} // namespace apptest
