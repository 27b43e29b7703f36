// libFuzzer target (scripts/fuzz): the parser takes any bytes without crashing, hanging or
// growing without bound, and whatever it accepts obeys the round-trip law of reg_writer.h.
// Merging into the first-use registry tries deletions on keys and values that exist.

#include "regedit/reg_parser.h"
#include "regedit/reg_writer.h"
#include "regedit/registry_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void broken(const char* law, std::string_view text) {
    std::fprintf(stderr, "%s\n--- written text ---\n%.*s\n", law, static_cast<int>(text.size()),
                 text.data());
    std::abort();
}

void checkRoundTrip(const regedit::Registry& registry) {
    std::string written = regedit::RegWriter::exportAll(registry);
    regedit::Registry reread;
    if (auto fault = regedit::RegParser::merge(written, reread)) {
        std::fprintf(stderr, "line %zu: %s\n", fault->line, fault->reason.c_str());
        broken("the written text does not parse", written);
    }
    if (!(reread == registry)) broken("the written text parses into another registry", written);
    if (regedit::RegWriter::exportAll(reread) != written)
        broken("writing the reread registry gives another text", written);
    // Each root key exported alone parses as well.
    for (const auto& [name, root] : registry.rootKeys()) {
        std::string one = regedit::RegWriter::exportKey(registry, {name});
        regedit::Registry part;
        if (regedit::RegParser::merge(one, part)) broken("an exported key does not parse", one);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    regedit::Registry fresh;
    if (!regedit::RegParser::merge(text, fresh)) checkRoundTrip(fresh);
    regedit::Registry merged = regedit::RegistryFile::firstUse();
    if (!regedit::RegParser::merge(text, merged)) checkRoundTrip(merged);
    return 0;
}
