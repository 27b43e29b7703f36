#include "regedit/regedit.h"

#include "regedit/file_io.h"
#include "regedit/reg_parser.h"
#include "regedit/reg_writer.h"

#include <vector>

namespace regedit {

Outcome Regedit::exportKey(const std::string& file, std::string_view key) const {
    Registry registry;
    std::string error;
    if (!registry_.load(registry, &error)) return {kBadInput, error};
    std::vector<std::string_view> parts; // stays empty for a name no key can have
    splitKeyName(key, parts, nullptr);
    std::optional<std::string> text = RegWriter::exportKeyWithin(registry, parts, kMaxFileSize);
    if (!text)
        return {kBadInput, "the export would be larger than " +
                               std::to_string(kMaxFileSize / (1024 * 1024)) + " MiB"};
    if (!replaceFile(file, *text, false, &error))
        return {kBadInput, "cannot write " + file + ": " + error};
    return {};
}

Outcome Regedit::importFile(const std::string& file) const {
    FileRead read = readWholeFile(file);
    if (read.status != FileRead::Status::Read)
        return {kBadInput, "cannot read " + file + ": " +
                               (read.status == FileRead::Status::Missing
                                    ? std::string("No such file or directory")
                                    : read.error)};
    Registry registry;
    std::string error;
    if (!registry_.load(registry, &error)) return {kBadInput, error};
    if (auto fault = RegParser::merge(read.content, registry))
        return {kBadInput, file + ":" + std::to_string(fault->line) + ": " + fault->reason +
                               " (nothing was imported)"};
    if (!registry_.save(registry, &error)) return {kBadInput, error + " (nothing was imported)"};
    return {};
}

} // namespace regedit
