// Starts a program from an argument list (never through a shell) with the given standard
// input, and collects its standard output, standard error and exit code, on every system.
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace xbn::test {

struct ProcessResult {
    std::string out, err;
    int code = -1;  // -1 when the program could not be started or did not exit by itself
};

// A file in the system's temporary folder, removed with the object.
class TempFile {
  public:
    explicit TempFile(const std::string& contents = "") {
        static std::atomic<unsigned> serial{0};
#ifdef _WIN32
        const unsigned long pid = GetCurrentProcessId();
#else
        const auto pid = static_cast<unsigned long>(getpid());
#endif
        path_ = std::filesystem::temp_directory_path() /
                ("xbn-test-" + std::to_string(pid) + "-" + std::to_string(serial++));
        std::ofstream(path_, std::ios::binary) << contents;
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::filesystem::path& path() const {
        return path_;
    }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

  private:
    std::filesystem::path path_;
};

// A stream on a TempFile, for code that writes to a FILE*: unique to the process and the
// object, as the C library's tmpfile is not on every system when tests run side by side.
class TempStream {
  public:
    TempStream() : stream_(std::fopen(file_.path().string().c_str(), "w+b")) {}
    ~TempStream() {
        if (stream_) std::fclose(stream_);
    }
    TempStream(const TempStream&) = delete;
    TempStream& operator=(const TempStream&) = delete;
    FILE* get() const { return stream_; }
    // Closes the stream and gives what was written to it.
    std::string take() {
        if (stream_) std::fclose(stream_);
        stream_ = nullptr;
        return file_.contents();
    }

  private:
    TempFile file_;
    FILE* stream_;
};

#ifdef _WIN32
// One argument as the C runtime's command-line parser reads it back.
inline std::string quote_argument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, '\\');
    return q + '"';
}
#endif

inline ProcessResult run_process(const std::vector<std::string>& argv,
                                 const std::string& input = "") {
    TempFile in(input), out, err;
    ProcessResult r;
#ifdef _WIN32
    std::string line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += ' ';
        line += quote_argument(a);
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    auto open = [&](const TempFile& f, bool write) {
        return CreateFileW(f.path().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = open(in, false);
    si.hStdOutput = open(out, true);
    si.hStdError = open(err, true);
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                       &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code)) r.code = int(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError}) CloseHandle(h);
#else
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.path().c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
#endif
    r.out = out.contents();
    r.err = err.contents();
    return r;
}

}  // namespace xbn::test
