// libFuzzer target: `keyhole check --json` on a file holding arbitrary bytes, with the
// game's own types and the bundled project file. The report must be JSON that parses.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/Commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = "/tmp/keyhole-check-fuzz-" + std::to_string(::getpid()) + ".scene.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    keyhole::CheckOptions options;
    options.files = {file};
    options.project = KEYHOLE_SOURCE_DIR "/scenes/project.json";
    options.json = true;
    std::ostringstream out, err;
    const int code = keyhole::RunCheck(options, out, err);
    if (code != keyhole::kExitOk && code != keyhole::kExitProblems)
        __builtin_trap();
    const auto report = nlohmann::json::parse(out.str(), nullptr, false);
    if (report.is_discarded() || !report.contains("files"))
        __builtin_trap();  // the report is not JSON
    return 0;
}
