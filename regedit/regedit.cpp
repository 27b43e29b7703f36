#include "regedit/regedit.h"

#include "regedit/reg_parser.h"
#include "regedit/reg_writer.h"
#include "safefile/read.h"
#include "safefile/replacement.h"

#include <vector>

namespace regedit {

Outcome Regedit::exportKey(const std::string& file, std::string_view key) const {
    Registry registry;
    std::string error;
    {
        // Held for the read only: writing the export may wait on a pipe's reader.
        RegistryLock lock(registry_.path(), RegistryLock::Shared);
        if (!lock.error().empty()) return {kBadInput, lock.error()};
        if (!registry_.load(registry, &error)) return {kBadInput, error};
    }
    std::vector<std::string_view> parts; // stays empty for a name no key can have
    splitKeyName(key, parts, nullptr);
    std::optional<std::string> text = RegWriter::exportKeyWithin(registry, parts, kMaxFileSize);
    if (!text)
        return {kBadInput, "the export would be larger than " +
                               std::to_string(kMaxFileSize / (size_t{1024} * 1024)) + " MiB"};
    safefile::Options options;
    options.newFileMode = 0666;
    // An existing pipe or device takes the export, as cp would write it.
    options.writeIntoSpecial = true;
    if (int failure = safefile::replaceFile(file, *text, options))
        return {kBadInput, "cannot write " + file + ": " + safefile::errorText(failure)};
    return {};
}

Outcome Regedit::importFile(const std::string& file) const {
    using safefile::FileRead;
    FileRead read = safefile::readWholeFile(file, kMaxFileSize);
    if (read.status != FileRead::Status::Read)
        return {kBadInput, "cannot read " + file + ": " +
                               (read.status == FileRead::Status::Missing
                                    ? std::string("No such file or directory")
                                    : read.error)};
    // Read, merge and write back under one lock: imports at the same moment take turns. A lock
    // lost on the way (its file removed) may have let another run read the registry: all again.
    for (;;) {
        RegistryLock lock(registry_.path(), RegistryLock::Exclusive);
        if (!lock.error().empty()) return {kBadInput, lock.error() + " (nothing was imported)"};
        Registry registry;
        std::string error;
        if (!registry_.load(registry, &error)) return {kBadInput, error};
        if (auto fault = RegParser::merge(read.content, registry))
            return {kBadInput, file + ":" + std::to_string(fault->line) + ": " + fault->reason +
                                   " (nothing was imported)"};
        bool lockLost = false;
        if (registry_.save(registry, &error, &lock, &lockLost)) return {};
        if (!lockLost) return {kBadInput, error + " (nothing was imported)"};
    }
}

} // namespace regedit
