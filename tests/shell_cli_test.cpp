// The shell as a person calls it: -e numbering, standard input, usage errors, exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
    std::string out, err;
    int code;
};

// Runs xbn through the shell with the given arguments and standard input.
Outcome xbn(const std::string& args, const std::string& input = "") {
    char err_path[] = "/tmp/xbn-cli-XXXXXX";
    const int fd = mkstemp(err_path);
    close(fd);
    char in_path[] = "/tmp/xbn-in-XXXXXX";
    const int in_fd = mkstemp(in_path);
    if (write(in_fd, input.data(), input.size()) < 0) ADD_FAILURE();
    close(in_fd);
    const std::string cmd = std::string(XBN_PATH) + " " + args + " <" + in_path + " 2>" + err_path;
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    FILE* e = fopen(err_path, "r");
    while ((n = fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
    fclose(e);
    remove(err_path);
    remove(in_path);
    return r;
}

TEST(ShellCli, StatementsFromEInOrderSharingVariables) {
    Outcome r =
        xbn("-e 'x := 2' -e '? COUNTSTR(\"aa\", \"aaaa\"), PARSESTR(x, \",\", \"a,,b,c\")'");
    EXPECT_EQ(r.out, "2 b\n");
    EXPECT_EQ(r.code, 0);
}

TEST(ShellCli, ErrorsNameTheSourceAndLine) {
    struct Case {
        const char* args;
        const char* input;
        const char* err;
        int code;
    } cases[] = {
        {"-e '? 1' -e '? NOSUCH(1)'", "", "xbn: -e:2: unknown function NOSUCH()\n", 1},
        {"-e '? (1'", "", "xbn: -e:1: expected ')' at the end of the line\n", 1},
        {"-e '? LEFT(1, 2)'", "", "xbn: -e:1: LEFT: argument 1 must be a character value\n", 1},
        {"", "? 1\nIF .T.\n? 2\n", "xbn: stdin:2: IF is not closed\n", 1},
        {"", "? 1\n? 1 +\n", "xbn: stdin:2: expected a value at the end of the line\n", 1},
        {"--bogus", "", "xbn: unknown option --bogus\n(see xbn --help)\n", 2},
        {"--rows 0", "", "xbn: --rows needs a number from 1 to 1000\n(see xbn --help)\n", 2},
        {"-e", "", "xbn: -e needs a statement\n(see xbn --help)\n", 2},
        {"/no/such/file.prg", "",
         "xbn: cannot read /no/such/file.prg: No such file or directory\n(see xbn --help)\n", 2},
        {"/", "", "xbn: cannot read /: it is a directory, not a script\n(see xbn --help)\n", 2},
        {"--memory 9223372036854775807M", "",
         "xbn: --memory needs a number of bytes, such as 65536 or 64K\n(see xbn --help)\n", 2},
        {"--memory 18014398509481985K", "",
         "xbn: --memory needs a number of bytes, such as 65536 or 64K\n(see xbn --help)\n", 2},
    };
    for (const Case& c : cases) {
        Outcome r = xbn(c.args, c.input);
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.code, c.code) << c.args;
    }
}

TEST(ShellCli, ReadsStandardInputWhenGivenNoStatements) {
    Outcome r = xbn("", "a := 'x'\n? a + 'y'\n");
    EXPECT_EQ(r.out, "xy\n");
    EXPECT_EQ(r.code, 0);
}

TEST(ShellCli, ByReferenceArgumentsCarryTheFlag) {
    // A by-reference character passes the routines' type tests like a value.
    Outcome r = xbn("-e 's := \"a,b\"' -e '? PARSESTR(2, \",\", @s), s, COUNTSTR(\"a\", @s)'");
    EXPECT_EQ(r.out, "b a,b 1\n");
}

TEST(ShellCli, HelpListsTheOptions) {
    Outcome r = xbn("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"-e STATEMENT", "--rows N", "--cols N", "--memory BYTES", "--trace"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

}  // namespace
