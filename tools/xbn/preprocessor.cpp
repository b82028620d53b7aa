// The shell's preprocessor: #define and #include.
#include "preprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace xbn::shell {

namespace {

// The most files one #include may nest, and the most bytes an included file may have.
constexpr int kMaxIncludeDepth = 16;
// Applies when most_bytes_ is zero. The error text shifts it back down by 20 to print 16, so keep
// it a whole number of MB.
constexpr size_t kMaxIncludeSize = size_t(16) << 20;
// The most tokens the #define values may add to one line.
constexpr size_t kMaxAddedTokens = size_t(1) << 18;

}  // namespace

// Appends the lines to lines_ in reading order and runs each directive where it stands, so an
// included file's lines land at the place of its #include. Lines keep the name pointer, not a
// copy, so the string must outlive them.
void Preprocessor::preprocess(std::vector<LogicalLine> lines, const std::string* name, int depth) {
    if (lines_.empty()) {
        lines_ = std::move(lines);  // no directive yet: the lines as they are, moved whole
        lines.clear();
        size_t i = 0;
        for (; i < lines_.size(); ++i) {
            if (!lines_[i].source) lines_[i].source = name;
            if (!lines_[i].text.empty() && lines_[i].text[0] == '#') break;
        }
        // With no directive at all the work is done, and no line was moved one by one.
        if (i == lines_.size()) return;
        // From the first directive on, line by line.
        lines.assign(std::make_move_iterator(lines_.begin() + long(i)),
                     std::make_move_iterator(lines_.end()));
        // Drops the moved-from tail: with the first directive at index 3, lines_ keeps 0 to 2 and
        // the loop below starts at 3.
        lines_.resize(i);
    }
    for (LogicalLine& l : lines) {
        if (!l.source) l.source = name;
        if (l.text.empty() || l.text[0] != '#') {
            lines_.push_back(std::move(l));
            continue;
        }
        // Set anew for each directive, since a nested include leaves its own place behind.
        // include() takes the folder from it.
        place_ = Place{l.source, l.line};
        size_t i = 1;
        while (i < l.text.size() && std::isspace(static_cast<unsigned char>(l.text[i]))) ++i;
        size_t j = i;
        while (j < l.text.size() && std::isalpha(static_cast<unsigned char>(l.text[j]))) ++j;
        const std::string directive = upper(l.text.substr(i, j - i));
        const std::string rest = trim(l.text.substr(j));
        if (directive == "DEFINE")
            define(rest);
        else if (directive == "INCLUDE")
            include(rest, depth);
        else
            fail("#" + (directive.empty() ? std::string() : directive) +
                 " is not supported; the shell's preprocessor has #define NAME value and "
                 "#include \"file\"");
    }
}

void Preprocessor::define(const std::string& rest) {
    size_t j = 0;
    while (j < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[j])) || rest[j] == '_'))
        ++j;
    if (j == 0 || std::isdigit(static_cast<unsigned char>(rest[0]))) fail("#define needs a name");
    // Only a parenthesis touching the name counts: "#define A (1+2)" has a space, so its value is
    // "(1+2)".
    if (j < rest.size() && rest[j] == '(')
        fail("#define with parameters is not supported; write a FUNCTION");
    const std::string name = rest.substr(0, j);
    const std::string value = trim(rest.substr(j));
    auto& defines = *defines_;
    index_defines();
    if (const auto it = define_index_.find(name); it != define_index_.end()) {
        defines[it->second].second = value;
        // The cached tokens belong to the old value, so without this the name would go on
        // expanding to it.
        define_tokens_.erase(it->second);
        return;
    }
    // The size is read before the append, so it is the new entry's position. Adding to both keeps
    // the counts equal and spares a rebuild.
    define_index_.emplace(name, defines.size());
    defines.emplace_back(name, value);
}

// Brings the name index in line with the list. Only the counts are compared, so a value must be
// changed through define(), and each name may stand in the list once. The cached tokens are keyed
// by position and go with the index.
void Preprocessor::index_defines() {
    const auto& defines = *defines_;
    if (define_index_.size() == defines.size()) return;
    define_index_.clear();
    define_tokens_.clear();
    for (size_t i = 0; i < defines.size(); ++i) define_index_[defines[i].first] = i;
}

void Preprocessor::include(const std::string& rest, int depth) {
    if (rest.size() < 2 || !(rest[0] == '"' || rest[0] == '<') ||
        rest.back() != (rest[0] == '"' ? '"' : '>'))
        fail("#include needs a file name in quotes");
    const std::string file = rest.substr(1, rest.size() - 2);
    // The C calls below would stop at the NUL and look for a shorter name.
    if (file.find('\0') != std::string::npos)
        fail("#include: " + file + " cannot be opened: a file name has no NUL byte");
    // This also ends a file that includes itself.
    if (depth >= kMaxIncludeDepth)
        fail("#include nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
#ifdef _WIN32
    const char* const separators = "/\\";  // C:\dir\file.prg and C:/dir/file.prg alike
    const bool absolute =
        !file.empty() && (file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':'));
#else
    const char* const separators = "/";
    const bool absolute = !file.empty() && file[0] == '/';
#endif
    // A name is taken from the folder of the file that includes it.
    std::string path = file;
    const std::string& from = *place_.source;
    const size_t slash = from.find_last_of(separators);
    // From "lib/a.prg", "b.prg" becomes "lib/b.prg". With no folder in the including name, the
    // file name is used as it stands.
    if (!file.empty() && !absolute && slash != std::string::npos)
        path = from.substr(0, slash + 1) + file;
    // Only a file: a device or a pipe could give bytes for ever.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        fail("#include: " + file +
             (std::filesystem::exists(path, error) ? " is not a file"
                                                   : " cannot be opened: there is no such file"));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) fail("#include: cannot open " + file);
    // The source and all it includes are bound together, so that no file included over and
    // over makes a script of any size.
    std::string text;
    char buf[65536];
    size_t n;
    const size_t most = most_bytes_ ? most_bytes_ : kMaxIncludeSize;
    // The min keeps the unsigned subtraction from wrapping once read_bytes_ has reached the limit.
    const size_t room = most - std::min(most, read_bytes_);
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // text never outgrows room, so this cannot wrap. With room for 100000 bytes, a first read
        // of 65536 leaves 34464.
        if (n > room - text.size()) {
            std::fclose(f);
            if (!most_bytes_)
                fail("#include: " + file + " is larger than " +
                     std::to_string(kMaxIncludeSize >> 20) + " MB");
            fail("#include: " + file + " makes the script longer than " + size_text(most) +
                 ", the most a script may have with the files it includes (raise it with "
                 "--script-size)");
        }
        text.append(buf, n);
    }
    std::fclose(f);
    read_bytes_ += text.size();
    program_.included_names.push_back(path);
    // The lines point at the stored name, so included_names must not move its elements as it
    // grows. It is the full path, so that nested includes resolve from this file's folder.
    preprocess(logical_lines(text, 1), &program_.included_names.back(), depth + 1);
}

// Replaces defined names by their values, using a stack instead of recursion. With A as "B + 1"
// and B as "2", the line "x = A" opens A, then B, and yields "x = 2 + 1".
void Preprocessor::expand_defines(std::vector<Token>& tokens) {
    const auto& defines = *defines_;
    if (defines.empty()) return;
    index_defines();
    std::vector<Token> out;
    out.reserve(tokens.size());
    // The values being expanded, innermost last: the tokens and how far they are taken.
    struct Open {
        const std::vector<Token>* tokens;
        size_t next;
        const std::string* name;
        size_t offset;  // where the name stood in the line
    };
    std::vector<Open> open;
    std::unordered_set<std::string_view> expanding;
    for (Token& t : tokens) {
        if (t.kind != Token::Kind::End && !expand_one(t, t.offset, open, expanding))
            out.push_back(std::move(t));
        while (!open.empty()) {
            Open& o = open.back();
            if (o.next == o.tokens->size()) {
                // A finished name may be used again: "A + A" is fine, only A inside its own value
                // is an error.
                expanding.erase(*o.name);
                open.pop_back();
                continue;
            }
            const Token& inner = (*o.tokens)[o.next++];
            // A successful call pushes onto open and may move its elements, so o must not be used
            // after it.
            if (!expand_one(inner, o.offset, open, expanding)) {
                out.push_back(inner);
                out.back().offset = open.back().offset;
                // Values that double grow fast: if each of A1 to A19 names the one before twice,
                // A19 alone gives 524288 tokens.
                if (out.size() > tokens.size() + kMaxAddedTokens)
                    fail("the #define values add more than " + std::to_string(kMaxAddedTokens) +
                         " tokens to the line");
            }
        }
        if (t.kind == Token::Kind::End) out.push_back(std::move(t));
    }
    tokens = std::move(out);
}

// Returns true when the token was a defined name and its value now waits on open; on false the
// caller keeps the token.
template <class Open>
bool Preprocessor::expand_one(const Token& t, size_t offset, std::vector<Open>& open,
                              std::unordered_set<std::string_view>& expanding) {
    if (t.kind != Token::Kind::Ident) return false;
    const auto it = define_index_.find(t.raw);
    if (it == define_index_.end()) return false;
    const auto& d = (*defines_)[it->second];
    if (!expanding.insert(d.first).second) fail("the #define " + d.first + " refers to itself");
    auto [lexed, fresh] = define_tokens_.try_emplace(it->second);
    if (fresh) {
        lexed->second = line_tokens(d.second, place_);
        // Left in, it would be copied into the middle of the line.
        lexed->second.pop_back();  // its End
    }
    // Open points into define_tokens_ and the list of defines, so neither may move or drop entries
    // while a line is being expanded.
    open.push_back(Open{&lexed->second, 0, &d.first, offset});
    return true;
}

}  // namespace xbn::shell
