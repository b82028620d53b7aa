// The shell's command line: any words as arguments (those that would open files or devices
// left out). A run ends with exit 0, 1 or 2, and a usage error says what was wrong and where
// to read more.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell.h"

namespace {

bool holds(std::string text, const char* word) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text.find(word) != std::string::npos;
}

// Words left out: those that would reach the file system (a script path, a device, a trace
// file, a terminal), a memory limit of the input's own (the run has a small one), and loops,
// which could run for ever (the evaluator has a target of its own).
bool left_out(const std::string& word, const std::string& before) {
    if (holds(word, "MEMORY")) return true;
    if (before == "-e") return holds(word, "WHILE") || holds(word, "FOR");
    if (word.empty() || word[0] != '-') return true;
    // --com1, --com2, --trace, --tty and the abbreviations of each; the other --c options stay.
    auto starts = [&](const char* prefix) { return word.rfind(prefix, 0) == 0; };
    return (starts("--t") || starts("--c")) && !starts("--cols") && !starts("--colour") &&
           !starts("--codepage");
}

// A command line with no script reads the standard input: an empty one, never the terminal
// the fuzzer or the replay was started at.
#ifdef _WIN32
const char* const kNoInput = "NUL";
#else
const char* const kNoInput = "/dev/null";
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool no_input = std::freopen(kNoInput, "r", stdin) != nullptr;
    if (size > 2048 || !no_input) return 0;
    std::vector<std::string> words{"xbn", "--memory", "1M"};
    std::string word;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            if (left_out(word, words.back())) return 0;
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const int code = xbn::shell::shell_main(int(argv.size()) - 1, argv.data(), out, err);
    std::string said;
    std::rewind(err);
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, err)) > 0;) said.append(buf, n);
    std::fclose(out);
    std::fclose(err);
    if (code != 0 && code != 1 && code != 2) std::abort();
    if (code == 2 &&
        (said.rfind("xbn: ", 0) != 0 || said.find("(see xbn --help)") == std::string::npos))
        std::abort();
    return 0;
}
