// The statements an xBase program is made of, each with a table of cases run through the
// shell as a file: what it prints, and the error that stops the script where one must.
// Every statement either runs with the runtime's meaning or stops with an error naming it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ast.h"
#include "run_process.h"
#include "shell.h"

namespace {

struct Case {
    const char* script;
    const char* out;
    const char* err = "";  // the message after "xbn: S:LINE: " or "", with the exit code 1
};

struct Outcome {
    std::string out, err;
    int code;
};

// Runs a script file through the shell; S stands for the file's name in messages.
Outcome run_file(const std::string& script, std::vector<std::string> options = {}) {
    xbn::test::TempFile file(script);
    const std::string path = file.path().string();
    std::vector<std::string> args{"xbn"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    xbn::test::TempStream out, err;
    Outcome r;
    r.code = xbn::shell::shell_main(int(argv.size()) - 1, argv.data(), out.get(), err.get());
    r.out = out.take();
    r.err = err.take();
    std::string named;
    for (size_t from = 0;;) {
        const size_t at = r.err.find(path, from);
        named.append(r.err, from, at == std::string::npos ? std::string::npos : at - from);
        if (at == std::string::npos) break;
        named += 'S';
        from = at + path.size();
    }
    r.err = named;
    return r;
}

void check(const Case& c, std::vector<std::string> options = {}) {
    const Outcome r = run_file(c.script, std::move(options));
    EXPECT_EQ(r.out, c.out) << c.script;
    if (*c.err) {
        // The calls an error came through follow it; a case that names none checks the error.
        std::string err = r.err;
        if (!std::strchr(c.err, '\n') && err.find("\nCalled from ") != std::string::npos)
            err.erase(err.find("\nCalled from ") + 1);
        EXPECT_EQ(err, std::string("xbn: S:") + c.err + "\n") << c.script;
        EXPECT_EQ(r.code, 1) << c.script;
    } else {
        EXPECT_EQ(r.err, "") << c.script;
        EXPECT_EQ(r.code, 0) << c.script;
    }
}

TEST(Statements, Assignment) {
    const Case cases[] = {
        {"x = 5\n? x", "\n         5\n"},
        {"x = 1 + 2 * 3\n? x", "\n         7\n"},
        {"x = .F. .OR. .T.\n? x", "\n.T.\n"},  // the whole right side, not (x = .F.) .OR. .T.
        {"a := {1, 2}\na[2] = 7\n? a", "\n{1, 7}\n"},
        {"x := 1\nx == 2", "",
         "2: a comparison (==) is no statement; assign with := or print with ?"},
        {"x := 1\n? x = 1, x = 2", "\n.T. .F.\n"},  // = inside an expression compares
        {"x := y := 3\n? x, y", "\n         3          3\n"},
        {"5 = x", "", "1: a comparison (=) is no statement; assign with := or print with ?"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Statements, CompoundAssignmentAndIncrement) {
    const Case cases[] = {
        {"x := 5\nx += 2\n? x", "\n         7\n"},
        {"x := 5\nx -= 2\n? x", "\n         3\n"},
        {"x := 5\nx *= 2\n? x", "\n        10\n"},
        {"x := 5\nx /= 2\n? x", "\n         2.50\n"},
        {"x := 7\nx %= 4\n? x", "\n         3.00\n"},
        {"x := 2\nx ^= 10\n? x", "\n      1024.00\n"},
        {"s := \"ab\"\ns += \"cd\"\ns += s\n? s", "\nabcdabcd\n"},
        {"s := \"ab\"\ns := s + s + \"x\"\n? s", "\nababx\n"},
        {"a := {1}\na[1] += 10\n? a[1]", "\n        11\n"},
        // Texts grown in place, in a variable and in an element: the copies keep what they had.
        {"s := \"ab\"\nt := s\ns += \"c\"\na := {s, {s}}\nb := a[1]\na[1] += \"d\"\n"
         "a[2][1] := a[2][1] + \"e\"\ni := 1\na[i] := a[i] + a[i]\na[2] := a[1] + \"f\"\n"
         "? t, s, b, a[1], a[2]",
         "\nab abc abc abcdabcd abcdabcdf\n"},
        {"a := {1, 2}\na[1] := a[1] + \"x\"", "", "2: type mismatch: numeric + character"},
        {"x := 1\nx++\n++x\n? x", "\n         3\n"},
        {"x := 1\n? x++, x, ++x, x--, --x",
         "\n         1          2          3          3          1\n"},
        {"a := {5}\na[1]--\n? a[1]", "\n         4\n"},
        {"d := 0d20240131\nd++\n? d", "\n02/01/24\n"},
        {"y := x += 3", "", "1: Error BASE/1003  Variable does not exist: X"},
        {"s := \"a\"\ns++", "", "2: type mismatch: character ++ numeric"},
        {"1++", "", "1: ++ and -- need a variable or an array element"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Statements, ProgramStartsAtItsFirstProcedure) {
    const Case cases[] = {
        {"PROCEDURE Main()\n? \"hi\"\nRETURN", "\nhi\n"},
        {"FUNCTION Main()\n? Helper(2)\nRETURN NIL\nFUNCTION Helper(n)\nRETURN n * 3",
         "\n         6\n"},
        {"STATIC s := 4\nPROCEDURE Main()\n? s\nRETURN",
         "\n         4\n"},  // file-wide STATIC first
        {"#define TWO 2\nPROCEDURE Main()\n? TWO\nRETURN", "\n         2\n"},
        // Statements outside the functions: they are the program, the functions are called.
        {"? \"top\"\nPROCEDURE Main()\n? \"main\"\nRETURN", "\ntop\n"},
        // A file that begins with a function: each line belongs to the function above it.
        {"PROCEDURE Main()\n? \"main\"\nRETURN\nx := 1", "\nmain\n"},
        {"FUNCTION Main()\n? f()\nRETURN NIL\n? \"never\"\nFUNCTION f()\nRETURN 2\n? \"no\"",
         "\n         2\n"},
        // The shell's own form: after a function's RETURN come statements again.
        {"? f()\nFUNCTION f()\nRETURN 1\n? \"after\"", "\n         1\nafter\n"},
    };
    for (const Case& c : cases) check(c);
    // In -e too, whatever comes first.
    const char* e = "FUNCTION f()\nRETURN 1\n? f()";
    EXPECT_EQ(run_file("", {"-e", e}).out, "\n         1\n");
}

// What the runtime's compiler refuses, the shell refuses before the script runs, by line.
TEST(Statements, ProgramsTheCompilerRefuses) {
    const Case cases[] = {
        {"? 1\nEXIT", "", "2: EXIT statement with no loop in sight"},
        {"FUNCTION f()\nIF .T.\nLOOP\nENDIF\nRETURN 1", "",
         "3: LOOP statement with no loop in sight"},
        {"DO CASE\nCASE .T.\nEXIT\nENDCASE", "", "3: EXIT statement with no loop in sight"},
        {"FOR i := 1 TO 2\nNEXT j", "", "2: NEXT J does not close FOR I"},
        {"FOR i := 1 TO 2\nFOR j := 1 TO 2\nNEXT i\nNEXT", "", "3: NEXT I does not close FOR J"},
        {"FUNCTION f(a, b, a)\nRETURN a", "", "1: Duplicate variable declaration 'A'"},
        {"b := {|x, x| x}", "", "1: Duplicate variable declaration 'X'"},
        {"FUNCTION f(a)\nLOCAL b, a\nRETURN a", "", "2: Duplicate variable declaration 'A'"},
        {"FUNCTION f()\nSTATIC n\nPRIVATE n\nRETURN n", "",
         "3: Duplicate variable declaration 'N'"},
        // Each function declares its own; after a RETURN in the shell's form, main code again.
        {"? f(1)\nFUNCTION f(a)\nLOCAL b := a\nRETURN b\nLOCAL a, b\nFUNCTION g(a)\nRETURN a",
         "\n         1\n"},
        // Inside a loop, at any depth of IF and CASE, they are the loop's.
        {"FOR i := 1 TO 3\nIF i == 2\nLOOP\nENDIF\nDO CASE\nCASE i == 3\nEXIT\nENDCASE\n?? i\nNEXT "
         "i",
         "         1\n"},
        {"n := 0\nDO WHILE .T.\nn++\nIF n > 2\nEXIT\nENDIF\nENDDO\n? n", "\n         3\n"},
    };
    for (const Case& c : cases) check(c);
}

// A variable read before anything made it stops the script with the runtime's error; the
// calls the error came through follow it, innermost first.
TEST(Statements, AVariableThatDoesNotExist) {
    const char* y = "Error BASE/1003  Variable does not exist: Y";
    const std::string at1 = std::string("1: ") + y;
    const Case cases[] = {
        {"? y", "", at1.c_str()},
        {"y += 1", "", at1.c_str()},
        {"y++", "", at1.c_str()},
        {"x := y + 1", "", at1.c_str()},
        {"y := y + \"a\"", "", at1.c_str()},
        {"f(@y)\nFUNCTION f(n)\nRETURN n", "", at1.c_str()},
        {"b := {|| y}\n? \"made\"\nEVAL(b)", "\nmade\n", at1.c_str()},  // read when it runs
        {"LOCAL y\n? y\nPRIVATE z\n? z\ny := 1\n? y", "\nNIL\nNIL\n         1\n"},
        {"PROCEDURE Main()\nF()\nRETURN\nFUNCTION F()\nLOCAL b := {|| y}\nRETURN EVAL(b)", "",
         "5: Error BASE/1003  Variable does not exist: Y\nCalled from (b)F(5)\nCalled from "
         "F(6)\nCalled from MAIN(2)"},
    };
    for (const Case& c : cases) check(c);
}

// A parameter passed with @ is the caller's variable for the whole call.
TEST(Statements, ReferencesNameTheCallersVariable) {
    const Case cases[] = {
        {"a := 1\nBump(@a, @a)\n? a\nFUNCTION Bump(x, y)\nx += 10\n? y\nRETURN NIL",
         "\n        11\n        11\n"},
        {"a := {1, 2}\nSet(@a[2], a)\n? a\nFUNCTION Set(e, arr)\ne := 9\n? arr[2]\nRETURN NIL",
         "\n         9\n{1, 9}\n"},
        {"a := {1, 2}\nCut(@a[2], a)\nFUNCTION Cut(e, arr)\nASIZE(arr, 1)\ne := 3\nRETURN NIL", "",
         "5: array index 2 passed with @ is out of range (1 to 1)"},
        {"b := Keep(@n)\nFUNCTION Keep(v)\nRETURN {|| v}", "",
         "1: Error BASE/1003  Variable does not exist: N"},
        {"n := 1\nb := Keep(@n)\nn := 5\n? EVAL(b)\nFUNCTION Keep(v)\nRETURN {|| v}",
         "\n         5\n"},
        {"s := \"a,b\"\na := {\"xy\"}\n? LEN(@s), PARSESTR(2, \",\", @s), LEN(@a[1])",
         "\n         3 b          2\n"},
        // EVAL's parameters passed with @ are the variables too.
        {"x := 1\na := {1, 2}\nEVAL({|n, e| n += 4, e := n}, @x, @a[2])\n? x, a",
         "\n         5 {1, 5}\n"},
        {"? f(@1)\nFUNCTION f(n)\nRETURN n", "",
         "1: @ passes a variable or an array element, not a value"},
        {"? f(@g())\nFUNCTION f(n)\nRETURN n", "",
         "1: @ passes a variable or an array element, not a value"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Statements, Quit) {
    const Case cases[] = {
        {"? 1\nQUIT\n? 2", "\n         1\n"},
        {"? \"a\"\nf()\n? \"b\"\nFUNCTION f()\nQUIT\nRETURN 1", "\na\n"},
        {"FOR i := 1 TO 3\n? i\nIF i == 2\nQUIT\nENDIF\nNEXT", "\n         1\n         2\n"},
        {"QUIT := 3\n? QUIT", "\n         3\n"},  // a variable of that name
    };
    for (const Case& c : cases) check(c);
}

TEST(Statements, Screen) {
    const std::vector<std::string> screen{"--rows", "3",      "--cols",
                                          "12",     "--show", "--colour=never"};
    const Case cases[] = {
        {"@ 1, 2 SAY \"hi\"", "\n  hi\n\n"},
        {"@ 1, 2 SAY 42\n? ROW(), COL()",
         "\n         1         12\n\n          42\n\n"},  // a number as STR shows it
        {"@ 0, 0 SAY \"ab\" COLOR W+/B\n? SETCOLOR(), STRTOHEX(SAVESCREEN(0, 0, 0, 1))",
         "\nW/N 611F621F\nab\n\n\n"},
        {"@ 0, 0 SAY \"ab\" COLOR (\"GR/N\")\n? STRTOHEX(SAVESCREEN(0, 0, 0, 0))",
         "\n6106\nab\n\n\n"},
        {"SET COLOR TO W+/B\n? SETCOLOR()\n@ 0, 0 SAY \"x\"\n? STRTOHEX(SAVESCREEN(0, 0, 0, 0))",
         "\nW+/B\n781F\nx\n\n\n"},
        {"c := \"N/W\"\nSET COLOR TO (c)\n? SETCOLOR()", "\nN/W\n\n\n\n"},
        {"SET COLOR TO\n? SETCOLOR()", "\n\n\n\n"},
        {"DISPOUT(\"abcdef\")\nSETPOS(1, 0)\nDISPOUT(\"ghijkl\")\n@ 0, 2 CLEAR TO 1, 3\n? ROW(), "
         "COL()",
         "\n         0          2\nab  ef\ngh  kl\n\n"},
        {"DISPOUT(\"abcdef\")\nSETPOS(1, 0)\nDISPOUT(\"ghijkl\")\n@ 0, 4 CLEAR", "abcd\nghij\n\n"},
        {"DISPOUT(\"abc\")\nCLS\n? ROW(), COL()", "\n         0          0\n\n\n\n"},
        {"DISPOUT(\"abc\")\nCLEAR SCREEN\nDISPOUT(\"d\")", "d\n\n\n"},
        {"DISPOUT(\"abc\")\nCLEAR", "\n\n\n"},
        {"SET CURSOR OFF\n? SETCURSOR()\nSET CURSOR ON\n? SETCURSOR()",
         "\n         0\n         1\n\n\n\n"},
        {"SET CURSOR (.F.)\n? SETCURSOR(1), SETCURSOR()", "\n         0          1\n\n\n\n"},
    };
    for (const Case& c : cases) check(c, screen);
}

TEST(Statements, Wait) {
    const Case cases[] = {
        {"KEYBOARD \"x\"\nWAIT\n? \"after\"", "Press any key to continue...x\n\nafter\n"},
        {"KEYBOARD \"y\"\nWAIT \"Go \"", "Go y\n"},
        {"KEYBOARD CHR(13)\nWAIT \"\"", "\n"},
        {"WAIT", "Press any key to continue...\n",
         "1: INKEY(0) would wait for ever: there is no terminal and no key left (give keys "
         "with KEYBOARD, or run with --tty)"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Statements, StaticPrivatePublic) {
    const Case cases[] = {
        // A function's STATIC is set once and kept between calls.
        {"? Counter(), Counter(), Counter()\nFUNCTION Counter()\nSTATIC n := 0\nn++\nRETURN n",
         "\n         1          2          3\n"},
        // Each function has its own.
        {"? a(), b(), a()\nFUNCTION a()\nSTATIC n := 10\nRETURN ++n\nFUNCTION b()\nSTATIC n "
         ":= 20\nRETURN ++n",
         "\n        11         21         12\n"},
        // A file-wide STATIC is seen by the file's functions.
        {"STATIC total := 0\nAdd(2)\nAdd(3)\n? total\nFUNCTION Add(n)\ntotal += n\nRETURN total",
         "\n         5\n"},
        // PRIVATE: the functions a call makes see it; the caller's comes back at the end.
        {"who := \"outer\"\n? Show(), Hide(), Show()\nFUNCTION Show()\nRETURN who\nFUNCTION "
         "Hide()\nPRIVATE who := \"inner\"\nRETURN Show()",
         "\nouter inner outer\n"},
        {"? f()\n? fresh\nFUNCTION f()\nPRIVATE fresh := 1\nRETURN fresh", "\n         1\n",
         "2: Error BASE/1003  Variable does not exist: FRESH"},
        {"PUBLIC flag\n? flag\nPUBLIC flag := 3\n? flag", "\n.F.\n         3\n"},
        {"f()\n? g\nFUNCTION f()\nPUBLIC g := \"set\"\nRETURN NIL", "\nset\n"},
        {"MEMVAR m\nm := 2\n? m", "\n         2\n"},
        // A LOCAL hides a PRIVATE of the same name inside its function only.
        {"v := \"memvar\"\n? f()\nFUNCTION f()\nLOCAL v := \"local\"\nRETURN v + g()\nFUNCTION "
         "g()\nRETURN v",
         "\nlocalmemvar\n"},
        {"STATIC a[3]", "", "1: A[...] is not supported; use ARRAY(n)"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Statements, CodeBlocks) {
    const Case cases[] = {
        {"b := {|a, b| a * b}\n? EVAL(b, 3, 4), VALTYPE(b)", "\n        12 B\n"},
        {"? EVAL({|| 1, 2, 3}), EVAL({|x| x}), EVAL({|x| x}, 1, 2)",
         "\n         3 NIL          1\n"},
        // A block keeps the locals it was written among, after their function has returned.
        {"b := Adder(10)\n? EVAL(b, 1), EVAL(b, 1)\nFUNCTION Adder(n)\nLOCAL total := 0\nRETURN "
         "{|x| total += x + n}",
         "\n        11         22\n"},
        {"n := 0\nAEVAL({3, 4, 5}, {|x, i| n += x * i})\n? n", "\n        26\n"},
        {"s := \"\"\nAEVAL({1, 2, 3, 4}, {|x| s += STR(x, 1)}, 2, 2)\n? s", "\n23\n"},
        {"a := {3, 1, 2}\nASORT(a)\n? a", "\n{1, 2, 3}\n"},
        {"a := {\"abc\", \"ab\", \"b\", \"a\"}\nASORT(a)\n? a",
         "\n{\"a\", \"ab\", \"abc\", \"b\"}\n"},
        {"a := {3, \"a\", .T., 1, NIL, 0d20200101, .F.}\nASORT(a)\nAEVAL(a, {|x| "
         "QQOUT(VALTYPE(x))})",
         "CLLDNNU\n"},
        {"a := {1, 2, 3}\nASORT(a, , , {|x, y| x > y})\n? a", "\n{3, 2, 1}\n"},
        {"a := {5, 4, 3, 2, 1}\nASORT(a, 2, 3)\n? a", "\n{5, 2, 3, 4, 1}\n"},
        // A block that answers at random still leaves every element in the array.
        {"a := {5, 1, 4, 2, 3}\nASORT(a, , , {|| .T.})\nASORT(a)\n? a", "\n{1, 2, 3, 4, 5}\n"},
        {"? ASCAN({1, 2, 3}, {|x| x > 1}), ASCAN({1, 2, 3}, {|x| x > 1}, 3)",
         "\n         2          3\n"},
        {"? EVAL(5)", "", "1: EVAL: argument 1 must be a code block"},
        {"ASORT({2, 1}, , , {|x, y| 1})", "",
         "1: the ASORT block needs a logical value, not numeric"},
        {"b := {|x| x +}", "", "1: expected a value before '}'"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Statements, OutputAndClockBuiltins) {
    const Case cases[] = {
        {"QOUT(\"a\", 1, .T.)\nQQOUT(\"b\")\nQQOUT(\"c\", 2)\n? ",
         "\na          1 .T.bc          2\n"},
        {"? HB_NTOS(2.50), HB_NTOS(1/3), HB_NTOS(-7), HB_NTOS(1234567890123)",
         "\n2.50 0.33 -7 1234567890123\n"},
        {"? VALTYPE(DATE()), LEN(TIME()), SUBSTR(TIME(), 3, 1)", "\nD          8 :\n"},
        {"? DATE() - DATE()", "\n         0\n"},
        // ? starts its line, ?? goes on; the line left open is ended at the end of the run
        // and before a message.
        {"? \"a\"\n?? \"b\"\n? \"c\"", "\nab\nc\n"},
        {"?? \"x\"\n?? 1, .T.", "x         1 .T.\n"},
        {"n := 10\n? n / 4, n / 3, n * 1.50", "\n         2.50          3.33         15.00\n"},
        {"?? \"x\"\ny := 1 + \"a\"", "x\n", "2: type mismatch: numeric + character"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Statements, Preprocessor) {
    xbn::test::TempFile header("#define WIDTH 40\n#define GREETING \"hello\"\n");
    const std::string name = header.path().filename().string();
    const std::string with_include = "#include \"" + name + "\"\n? WIDTH, GREETING";
    const Case cases[] = {
        {"#define LIMIT 10\n? LIMIT * 2", "\n        20\n"},
        {"#define A B + 1\n#define B 2\n? A", "\n         3\n"},
        {"#define limit 10\nLIMIT := 1\n? limit, LIMIT",
         "\n        10          1\n"},  // names as written
        {with_include.c_str(), "\n        40 hello\n"},
        {"#include \"no-such-file.ch\"", "",
         "1: #include: no-such-file.ch cannot be opened: there is no such file"},
#ifdef _WIN32
        {"#include \".\"", "", "1: #include: . is not a file"},  // no /dev/zero: a folder
#else
        {"#include \"/dev/zero\"", "", "1: #include: /dev/zero is not a file"},
#endif
        {"#ifdef X\n#endif", "",
         "1: #IFDEF is not supported; the shell's preprocessor has "
         "#define NAME value and #include \"file\""},
        {"#command FOO => BAR", "",
         "1: #COMMAND is not supported; the shell's preprocessor "
         "has #define NAME value and #include \"file\""},
        {"#define F(x) x", "", "1: #define with parameters is not supported; write a FUNCTION"},
        {"#define A A\n? A", "", "2: the #define A refers to itself"},
        {"#define A B\n#define B C + A\n#define C 1\n? A", "", "4: the #define A refers to itself"},
        // A chain of nine, none referring to itself, and one name used twice in a value.
        {"#define A0 1\n#define A1 A0\n#define A2 A1\n#define A3 A2\n#define A4 A3\n"
         "#define A5 A4\n#define A6 A5\n#define A7 A6\n#define A8 A7 + A7\n? A8",
         "\n         2\n"},
        {"#define A 1\n#define A 2\n? A", "\n         2\n"},
        // Each level doubles the line: bounded, with a message, before it fills the memory.
        {"#define B0 1\n#define B1 B0 B0\n#define B2 B1 B1\n#define B3 B2 B2\n"
         "#define B4 B3 B3\n#define B5 B4 B4\n#define B6 B5 B5\n#define B7 B6 B6\n"
         "#define B8 B7 B7\n#define B9 B8 B8\n#define C0 B9 B9\n#define C1 C0 C0\n"
         "#define C2 C1 C1\n#define C3 C2 C2\n#define C4 C3 C3\n#define C5 C4 C4\n"
         "#define C6 C5 C5\n#define C7 C6 C6\n#define C8 C7 C7\n#define C9 C8 C8\n"
         "#define D0 C9 C9\n? D0",
         "", "22: the #define values add more than 262144 tokens to the line"},
    };
    for (const Case& c : cases) check(c);
}

// The parser keeps to the stack it is given as the evaluator does: a line nested deeper than
// the stack allows is refused with its place, whatever the count of levels allows.
TEST(Statements, TheParserKeepsToItsStack) {
    const std::string name = "deep.prg";
    const std::string text = "x := 1\n? " + std::string(200, '(') + "1" + std::string(200, ')');
    xbn::shell::SourceText source{&name, &text, 1};
    source.stack_top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    source.stack_budget = 64 << 10;
    xbn::shell::Program program;
    try {
        xbn::shell::parse_into(program, source);
        ADD_FAILURE() << "parsed";
    } catch (const xbn::shell::ParseError& e) {
        EXPECT_EQ(e.message, "expression nested too deep for the stack");
        EXPECT_EQ(e.place.line, 2);
    }
    source.stack_budget = 4 << 20;  // the same line within a stack of the usual size
    xbn::shell::Program fits;
    xbn::shell::parse_into(fits, source);
    EXPECT_EQ(fits.main.size(), 2u);
}

// --script-size bounds a script with every file it includes, each time it is included.
TEST(Statements, IncludedFilesCountTowardsTheScriptSize) {
    std::string lines;
    while (lines.size() < 3000) lines += "x := 1\n";
    xbn::test::TempFile header(lines);
    const std::string name = header.path().filename().string();
    const std::string twice = "#include \"" + name + "\"\n#include \"" + name + "\"\n? x\n";
    EXPECT_EQ(run_file(twice, {"--script-size", "8K"}).out, "\n         1\n");
    const Outcome refused = run_file(twice, {"--script-size", "5000"});
    EXPECT_EQ(refused.err, "xbn: S:2: #include: " + name +
                               " makes the script longer than 5000 bytes, the most a script may "
                               "have with the files it includes (raise it with --script-size)\n");
    EXPECT_EQ(refused.code, 1);
}

// A NUL byte of the script in a message is shown, not the end of the message.
TEST(Statements, AMessageShowsItsNulBytes) {
    const Outcome r = run_file(std::string("#include \"a") + '\0' + "b\"\n? 1 +\n");
    EXPECT_EQ(r.err, "xbn: S:1: #include: a\\x00b cannot be opened: a file name has no NUL byte\n");
    EXPECT_EQ(r.code, 1);
}

TEST(Statements, SeveralOnALine) {
    const Case cases[] = {
        {"x := 1; y := 2; ? x + y", "\n         3\n"},
        {"FOR i := 1 TO 3; ?? i; NEXT", "         1         2         3\n"},
        {"? \"a;b\"", "\na;b\n"},
        {"x := 1 + ;\n2\n? x", "\n         3\n"},
    };
    for (const Case& c : cases) check(c);
}

// What follows a closing word on its line is a comment, as in the runtime: NEXT i, ENDIF x.
TEST(Statements, TextAfterClosingWords) {
    const Case cases[] = {
        {"FOR i := 1 TO 2\n?? i\nNEXT i", "         1         2\n"},
        {"x := 1\nIF x == 1\n?? \"a\"\nENDIF x == 1", "a\n"},
        {"x := 1\nDO WHILE x < 3\nx++\nENDDO while\n? x", "\n         3\n"},
        {"x := 3\nDO CASE\nCASE x == 3\n?? \"c\"\nENDCASE of x", "c\n"},
        {"IF .T.\n?? \"d\"\nEND if", "d\n"},
        {"IF .T.\nELSE x\nENDIF", "", "2: expected the end of the statement before 'X'"},
    };
    for (const Case& c : cases) check(c);
}

// What the shell does not run stops the script with an error naming it, never quietly.
TEST(Statements, UnsupportedOnesAreNamed) {
    const Case cases[] = {
        {"USE customers", "", "1: USE is not supported; the shell has no tables"},
        {"SKIP", "", "1: SKIP is not supported; the shell has no tables"},
        {"READ", "", "1: READ is not supported; there are no GETs; use INKEY()"},
        {"@ 1, 2 GET x", "", "1: @ ... GET is not supported; there are no GETs; use INKEY()"},
        {"@ 1, 2 TO 5, 6", "", "1: @ ... TO is not supported; use DISPOUT() for each row"},
        {"@ 1, 2 SAY \"a\" GET x", "",
         "1: @ ... SAY ... GET is not supported; there are no GETs; use INKEY()"},
        {"@ 1, 2 SAY x PICTURE \"9\"", "",
         "1: @ ... SAY ... PICTURE is not supported; use TRANSFORM(value, picture)"},
        {"SET EXACT ON", "",
         "1: SET EXACT is not supported; the shell has SET DECIMALS TO n, SET DATE [TO] style, "
         "SET DATE FORMAT [TO] text, SET CENTURY ON|OFF, SET EPOCH TO year, SET COLOR TO spec "
         "and SET CURSOR ON|OFF"},
        {"SET DATE TO ROMAN", "",
         "1: SET DATE takes AMERICAN, ANSI, BRITISH, FRENCH, GERMAN, ITALIAN, JAPANESE or USA "
         "before 'ROMAN'"},
        {"SET CURSOR 5", "", "1: SET CURSOR takes ON or OFF before a number"},
        {"CLEAR GETS", "", "1: CLEAR GETS is not supported; the shell has CLS and CLEAR SCREEN"},
        {"WAIT TO k", "", "1: WAIT ... TO is not supported; use INKEY(0)"},
        {"DO Proc WITH 1", "",
         "1: DO PROC is not supported; call the procedure as NAME(arguments)"},
        {"PARAMETERS a, b", "",
         "1: PARAMETERS is not supported; name the parameters in the FUNCTION line"},
        {"BEGIN SEQUENCE", "",
         "1: BEGIN is not supported; there is no error recovery; the first error stops the "
         "script"},
        {"STORE 5 TO x", "", "1: STORE is not supported; use name := value"},
        {"INPUT \"n?\" TO n", "",
         "1: INPUT is not supported; there is no console input; use INKEY()"},
        {"x := &y", "", "1: the macro operator & is not supported; call functions by name"},
        {"o:show()", "",
         "1: sending a message with ':' is not supported; the shell has no objects"},
        {"? cust->name", "", "1: the alias operator -> is not supported; the shell has no tables"},
        {"FOO BAR", "", "1: 'FOO BAR' is not a statement the shell knows"},
        {"x := 1 \x01", "", "1: unexpected character \\x01"},
    };
    for (const Case& c : cases) check(c);
    // A NUL byte in a script is shown as such, and the message keeps its end.
    const Outcome r = run_file(std::string("x := \0", 6));
    EXPECT_EQ(r.err, "xbn: S:1: unexpected character \\x00\n");
}

}  // namespace

namespace {

// The runtime's answers, each class with its cases, as the runtime (run on variables, so that
// its compiler folds nothing) prints them.
TEST(RuntimeAnswers, EachClassAsTheRuntimeHasIt) {
    const Case cases[] = {
        // Strings order as = compares them: the left one as far as the right one goes.
        {"s1 := \"abc\"\ns2 := \"ab\"\ns3 := \"\"\n? s1 > s2, s1 >= s2, s1 < s2, s1 <= s2, s2 < "
         "s1, s2 > s1, s1 <= s3, s3 < s1, s3 > s1",
         "\n.F. .T. .F. .T. .T. .F. .T. .T. .F.\n"},
        // The string -: the left one's trailing blanks go to the end.
        {"s1 := \"abc  \"\ns2 := \"ab\"\n? \"[\" + (s1 - s2) + \"]\", \"[\" + (s2 - s1) + \"]\"",
         "\n[abcab  ] [ababc  ]\n"},
        // Division by zero: the standard handler's 0, and the program goes on.
        {"n := 0\n? 7 / n, 7 % n, STR(7 / n), 1 / (-3 % -1)",
         "\n         0          0          0          0\n"},
        // A NaN equals nothing, itself included, and is in no order.
        {"x := -4\nn := x ^ 0.5\n? n == n, n = n, n != n, n < n, n >= n",
         "\n.F. .F. .T. .F. .F.\n"},
        // STR with a length of 1 drops the decimals.
        {"x := 1.5\ny := 2.45\n? STR(x, 1, 2), STR(y, 1, 1), STR(x, 2, 2), STR(y, 3, 1), "
         "STR(-x, 1, 1)",
         "\n2 2 ** 2.5 *\n"},
        // TRANSFORM: a logical, Y on text, @S on a number, @D and @E, @), a second point.
        {"t := .T.\nf := .F.\n? TRANSFORM(t, \"X\"), TRANSFORM(f, \"NNN\"), TRANSFORM(t, \"Y\"), "
         "TRANSFORM(t, \"@R (999)\"), TRANSFORM(f, \"@R (L)\"), TRANSFORM(t, \"@R Y-\"), "
         "TRANSFORM(t, \"@D\"), \"[\" + TRANSFORM(t, \"@Z\") + \"]\"",
         "\nX N Y (999)T (F) Y- 9 [ ]\n"},
        {"? TRANSFORM(\"yYtTnN a\", \"YYYYYYYY\"), TRANSFORM(\"abc\", \"YYY\")",
         "\nYYYYNNNN NNN\n"},
        {"x := 1.5\ny := 2.45\n? \"[\" + TRANSFORM(x, \"@S3\") + \"]\", \"[\" + TRANSFORM(y, \"@S2 "
         "9999\") + \"]\", \"[\" + TRANSFORM(x, \"@R 9.9.9\") + \"]\"",
         "\n[   ] [  ] [1.5. ]\n"},
        {"n := 7\ny := 2.45\n? TRANSFORM(n, \"@D\"), TRANSFORM(-n, \"@D\"), TRANSFORM(y, \"@E\"), "
         "TRANSFORM(99.99, \"@D\")",
         "\n  /  / 7   /  /-7          2,45   / 1/00\n"},
        {"? TRANSFORM(\"abcdefghij\", \"@D\"), TRANSFORM(\"abcdefghij\", \"@E\"), "
         "TRANSFORM(\"aaa\", \"@E\"), TRANSFORM(\"abcd\", \"@E\")",
         "\nab/de/gh de/ab/gh aa/ ab/d\n"},
        {"n := -255\n? \"[\" + TRANSFORM(n, \"@)\") + \"]\", \"[\" + TRANSFORM(n, \"@(\") + \"]\", "
         "\"[\" + TRANSFORM(-n, \"@)\") + \"]\", TRANSFORM(n, \"@) 9999\")",
         "\n[      (255)] [(      255)] [       255] (255)\n"},
        // PADL and PADR with an empty fill pad with CHR(0).
        {"? PADL(\"ab\", 4, \"\") == CHR(0) + CHR(0) + \"ab\", PADR(\"ab\", 3, \"\") == \"ab\" + "
         "CHR(0)",
         "\n.T. .T.\n"},
        // ABS and INT: widths and digits as the runtime keeps them.
        {"a := \"  2.45\"\nn := 9999999999\nc := 2.9999999999999996\n? \"[\" + STR(ABS(VAL(a))) + "
         "\"]\", \"[\" + STR(ABS(n)) + \"]\", \"[\" + STR(ABS(-n)) + \"]\", INT(c), INT(-c)",
         "\n[         2.45] [ 9999999999] [9999999999]          3         -3\n"},
        // Past 20 digits a result shows as stars; a product of whole numbers past 2^63 has
        // the SET DECIMALS places.
        {"n := 123456789012\nm := 9999999999\nx := 0.01\n? STR(n * n), STR(m + x), STR(m - x)",
         "\n***********************           9999999999.01 9999999998.99\n"},
        // Whole numbers up to 2^63 stay exact, and print without an exponent.
        {"s := \"9999999999999999\"\nn := VAL(s)\n? n, STR(n), -n, n + 1, n * 2, n == n + 1",
         "\n    9999999999999999     9999999999999999    -9999999999999999    10000000000000000    "
         "20000000000000000 .F.\n"},
        {"? 9223372036854775807, 10000000000000000, 2 ^ 62",
         "\n 9223372036854775807  10000000000000000  4611686018427388000.00\n"},
        // ROUND rounds the double it has: a value that binary arithmetic left a step or more
        // below a half (8.325 - 7 is 1.3249999999999993) rounds down; one within a step or
        // so of it still counts as the half, as literals do.
        {"x := 8.325\ny := 7\n? ROUND(x % y, 2), ROUND(x - y, 2), ROUND(MOD(x, y), 2), "
         "ROUND(-(x - y), 2), ROUND(x, 2)",
         "\n         1.32          1.32          1.32         -1.32          8.33\n"},
        {"a := -2.8155\nb := 1.005\n? ROUND(MOD(a, b), 3), ROUND(a % b, 3), ROUND(b, 2)",
         "\n         0.199         -0.806          1.01\n"},
        {"z := 1.325\ne := 2 ^ -52\nh := 2.5\nq := 7.5\n? ROUND(z - e, 2), ROUND(z - 2 * e, 2), "
         "ROUND(h - 2 * e, 0), ROUND(h - 4 * e, 0), ROUND(q - 8 * e, 0), ROUND(q - 12 * e, 0), "
         "ROUND(-(h - 2 * e), 0), ROUND(q - 8 * e, -1)",
         "\n         1.33          1.32          3          2          8          7         -3     "
         "    10\n"},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
