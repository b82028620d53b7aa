// The reference host: values, one return slot, a book-keeping allocator, a text screen and
// the standard colour, standing behind the host_* operations as a runtime would.
#pragma once

#include <xbnative/host.h>

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xbn {

struct Value;
using ArrayRef = std::shared_ptr<std::vector<Value>>;

// The bytes that values hold in all, their texts' storage and their arrays' elements, across
// the process: a host bounds its values by it (the shell's --memory). Each text and each array
// made by Value::make_array keeps the count of what it added, and takes it back when it goes.
size_t value_bytes();
namespace detail {
inline std::atomic<size_t> value_books{0};
}  // namespace detail

// A character value's bytes, shared by the copies of the value until one of them changes
// (copy on write): reading a variable, passing it to a call or storing it in an array copies
// no text, and a text held once grows in place. Reads see a std::string; changes go through
// the operations below, or edit() followed by settle().
class Text {
  public:
    Text() = default;
    Text(std::string s) {
        if (!s.empty()) make(std::move(s));
    }
    Text(const char* s) : Text(std::string(s)) {}

    const std::string& str() const { return s_ ? s_->s : none(); }
    operator const std::string&() const { return str(); }
    // The bytes to change: this value's own (copied first when another value shares them).
    // Its size counts in value_bytes once settle() has been called after the change.
    std::string& edit() {
        if (!s_)
            make(std::string());
        else if (s_.use_count() != 1)
            make(std::string(s_->s));
        return s_->s;
    }
    void settle() {
        if (!s_) return;
        const size_t now = sizeof(Bytes) + s_->s.capacity();
        if (now == s_->counted) return;
        detail::value_books.fetch_add(now - s_->counted, std::memory_order_relaxed);  // or less
        s_->counted = now;
    }
    // The bytes taken out, without a copy when no other value shares them.
    std::string take() {
        std::string out = s_ && s_.use_count() == 1 ? std::move(s_->s) : str();
        s_.reset();
        return out;
    }
    // Whether other values share these bytes.
    bool shared() const { return s_ && s_.use_count() > 1; }

    size_t size() const { return str().size(); }
    size_t length() const { return str().size(); }
    bool empty() const { return !s_ || s_->s.empty(); }
    const char* data() const { return str().data(); }
    const char* c_str() const { return str().c_str(); }
    char operator[](size_t i) const { return str()[i]; }
    char back() const { return str().back(); }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    std::string::const_iterator cbegin() const { return str().cbegin(); }
    std::string::const_iterator cend() const { return str().cend(); }
    template <class... A>
    int compare(A&&... a) const {
        return str().compare(std::forward<A>(a)...);
    }
    template <class... A>
    size_t find(A&&... a) const {
        return str().find(std::forward<A>(a)...);
    }
    template <class... A>
    size_t find_first_not_of(A&&... a) const {
        return str().find_first_not_of(std::forward<A>(a)...);
    }
    template <class... A>
    size_t find_last_not_of(A&&... a) const {
        return str().find_last_not_of(std::forward<A>(a)...);
    }
    std::string substr(size_t at = 0, size_t n = std::string::npos) const {
        return str().substr(at, n);
    }

    Text& operator+=(const std::string& s) {
        edit() += s;
        settle();
        return *this;
    }
    Text& operator+=(char c) {
        edit() += c;
        settle();
        return *this;
    }
    Text& assign(const char* p, size_t n) {
        if (n == 0)
            s_.reset();
        else if (s_ && s_.use_count() == 1)
            s_->s.assign(p, n);
        else
            make(std::string(p, n));
        settle();
        return *this;
    }
    void clear() { s_.reset(); }

    friend bool operator==(const Text& a, const Text& b) {
        return a.s_ == b.s_ || a.str() == b.str();
    }
    friend bool operator==(const Text& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const Text& a, const char* b) { return a.str() == b; }
    friend auto operator<=>(const Text& a, const Text& b) { return a.str() <=> b.str(); }
    friend auto operator<=>(const Text& a, const std::string& b) { return a.str() <=> b; }

  private:
    struct Bytes {
        std::string s;
        size_t counted = 0;  // what value_books holds for these bytes
        explicit Bytes(std::string bytes) : s(std::move(bytes)) {}
        ~Bytes() { detail::value_books.fetch_sub(counted, std::memory_order_relaxed); }
        Bytes(const Bytes&) = delete;
        Bytes& operator=(const Bytes&) = delete;
    };
    std::shared_ptr<Bytes> s_;  // null for no bytes
    void make(std::string bytes) {
        s_ = std::make_shared<Bytes>(std::move(bytes));
        settle();
    }
    static const std::string& none() {
        static const std::string empty;
        return empty;
    }
};

// An array's elements count in value_bytes from Value::make_array on; after a change of its
// size, settle_array brings the count up to date (an array made otherwise is not counted).
void settle_array(const ArrayRef& array);

// A host value. Arrays are shared, as in the xBase language: a copy refers to the same elements.
struct Value {
    // Block is a host's code block: the host that makes one gives it its meaning (the shell's
    // evaluator); routines see it as no value of theirs (type 0).
    enum class Kind { Nil, Character, Numeric, Logical, Date, Array, Block };
    Kind kind = Kind::Nil;
    // Numeric: how the runtime shows the number without a picture: the places before the
    // point (sign included) and the decimals. The routines never see them. (Here, they
    // take the room the alignment leaves after kind.)
    int16_t width = 10;
    int16_t decimals = 0;
    Text text;          // Character: any bytes
    double number = 0;  // Numeric
    bool logical = false;
    // Numeric: a whole number the runtime keeps exact (an integer written or read as such,
    // and the sums, differences and products of such that stay within 64 bits); number then
    // holds the nearest double. Only the shell's evaluator sets it; the routines never see it.
    bool exact = false;
    int64_t whole = 0;
    int32_t date = 0;                   // Date: days since 0001-01-01 (day 1); 0 is the empty date
    ArrayRef array;                     // Array
    std::shared_ptr<const void> block;  // Block: what the host that made it keeps of it

    static Value nil() { return {}; }
    static Value character(std::string s);
    static Value numeric(double d);                // 0 decimals for a whole number, else 2
    static Value numeric(double d, int decimals);  // the default width for the number
    static Value numeric(double d, int width, int decimals);
    // An exact whole number, with the default width for it.
    static Value integer(int64_t n);
    // The places the runtime gives a number before its point when nothing else sets them:
    // 10, or 20 for one that does not fit in 10.
    static int default_width(double d, int decimals);
    static Value boolean(bool b);
    static Value day(int32_t days);
    static Value make_array(std::vector<Value> elements);

    bool is_nil() const { return kind == Kind::Nil; }
    // The host's type bits, without the by-reference bit.
    int type_bits() const {
        static constexpr int kBits[] = {
            0, HOST_CHARACTER, HOST_NUMERIC, HOST_LOGICAL, HOST_DATE, HOST_ARRAY, 0};
        return kBits[int(kind)];
    }

    Value() = default;
    Value(const Value&) = default;
    Value(Value&&) noexcept = default;
    Value& operator=(const Value&) = default;
    Value& operator=(Value&&) noexcept = default;
    // The last holder of an array lets its nested arrays go one after another rather than
    // one inside the other, so that no depth of nesting can exhaust the stack.
    ~Value() {
        if (array && array.use_count() == 1) release_nested();
    }

  private:
    void release_nested() noexcept;
};

// One parameter of a call: a value, or a variable passed by reference.
struct Arg {
    Value value;
    Value* variable = nullptr;  // set when passed by reference (@name)
    const Value& get() const { return variable ? *variable : value; }
};

// Dates: days since 0001-01-01 to and from year, month, day (proleptic Gregorian).
int32_t date_from_ymd(int y, int m, int d);
void date_to_ymd(int32_t days, int& y, int& m, int& d);

// The text screen: rows x cols ScreenCells (character byte, attribute byte).
class Screen {
  public:
    Screen(int rows, int cols, uint8_t attribute);
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    uint8_t* cell(int row, int col) { return &cells_[(size_t(row) * cols_ + col) * 2]; }
    const uint8_t* cell(int row, int col) const { return &cells_[(size_t(row) * cols_ + col) * 2]; }
    const std::vector<uint8_t>& bytes() const { return cells_; }
    void fill(uint8_t character, uint8_t attribute);
    // Clips a rectangle to the screen in place; false when it is inverted or holds no cell.
    bool clip(int& top, int& left, int& bottom, int& right) const;
    // Rectangle copies, clipped to the screen; the buffer is laid out for the whole rectangle.
    void save(int top, int left, int bottom, int right, uint8_t* buffer) const;
    void restore(int top, int left, int bottom, int right, const uint8_t* buffer);

  private:
    int rows_, cols_;
    std::vector<uint8_t> cells_;
};

// The allocator behind host_alloc: keeps books on every block, with guard bytes behind each.
// A block lives in a string's storage, so that a block returned as the call's result can become
// the result's text without a copy (adopt).
class Allocator {
  public:
    void* alloc(size_t size);  // null when the limit would be passed
    // False when the block is not live (released twice, or not from alloc) or its guard is hit.
    // An adopted block's release only closes its book.
    bool release(void* block, std::string& defect);
    // When bytes is the start of a live block and length fits in it, the block's storage becomes
    // text, length bytes long, and the block counts as released (its release to come does
    // nothing more); false, with nothing changed, otherwise: also for a block whose guard is hit
    // (its release reports it), and for a result short of 256 bytes or of half its block, which
    // is cheaper to copy.
    bool adopt(const void* bytes, size_t length, std::string& text);
    void release_all();
    // Releases the blocks taken after the first count live ones: those of a call that ended.
    void release_since(size_t count);
    // Adopted blocks whose release has not come: a routine that returned a block and did not
    // release it. Forgotten when the host's call ends.
    size_t adopted_unreleased() const { return adopted_.size(); }
    void forget_adopted() {
        held_ -= adopted_.size();
        adopted_.clear();
    }
    // With fill on, the writes a routine made into its blocks after releasing them, each one
    // defect, when a call ends: into a block taken over as result (its bytes as they were at the
    // release against result, the text it became), and, once the outermost call ends, into the
    // released blocks kept until then, each still all freed fill.
    void check_after_call(const std::string& result, std::vector<std::string>& defects,
                          bool outermost) {
        if (checks_pending_) [[unlikely]]
            check_released(result, defects, outermost);
    }
    size_t live_blocks() const { return live_.size(); }
    // The blocks taken and not yet released: the live ones and the adopted unreleased ones.
    size_t held_blocks() const { return held_; }
    size_t live_bytes() const { return live_bytes_; }
    size_t peak_bytes() const { return peak_bytes_; }
    size_t total_blocks() const { return total_blocks_; }
    size_t adopted_blocks() const { return adopted_total_; }  // results taken over in place
    size_t limit = SIZE_MAX;                                  // most bytes live at once
    // Fill new blocks (so no routine relies on zeros) and released ones (so none reads them
    // after release). Benchmarks turn it off to time the routine as a runtime would run it.
    bool fill = true;
    Allocator() = default;
    // A fresh allocator in place of one: its blocks (and its spare) go back first.
    Allocator& operator=(Allocator&& other) noexcept;
    Allocator(const Allocator&) = delete;
    ~Allocator();
    // For tests: when not 0, the allocation this many from now fails (1 the next), as when the
    // limit is reached; the host's copy of a returned value counts as an allocation too.
    size_t fail_nth = 0;
    bool fails_now() { return fail_nth != 0 && --fail_nth == 0; }

  private:
    struct Block {
        std::string storage;  // the block's bytes, then its guard
        size_t size = 0;
        uint8_t* bytes() { return reinterpret_cast<uint8_t*>(storage.data()); }
    };
    // The live blocks. A routine holds few at a time, so a short list that is searched from its
    // newest end is the quickest book.
    std::vector<Block> live_;
    struct Adopted {
        const void* bytes;
        size_t length;
    };
    std::vector<Adopted> adopted_;  // adopted blocks, their release still to come
    // With fill on: adopted blocks released, with their bytes at the release; and the released
    // blocks of the calls in progress, kept filled so that a write into one shows.
    struct Watched {
        const void* bytes;
        std::string at_release;
    };
    std::vector<Watched> watched_;
    std::vector<Block> released_;
    size_t held_ = 0, live_bytes_ = 0, peak_bytes_ = 0, total_blocks_ = 0, adopted_total_ = 0;
    // The largest block released, kept for the next alloc it is large enough for: a call's
    // block then comes without the C library trimming the heap on the free before and growing
    // it again. Not kept under AddressSanitizer, which is to see every block released.
    Block spare_;
    // A released block's storage becomes the spare when it is the larger (and not too large);
    // what the block is left with goes with it.
    void keep_spare(Block& block);
    bool guard_intact(Block& block) const;
    void check_released(const std::string& result, std::vector<std::string>& defects,
                        bool outermost);
    bool checks_pending_ = false;  // watched_ or released_ holds something
};

// What one routine call gave.
struct CallResult {
    Value value;                       // the return slot
    int error = 0;                     // HOST_ERROR_MEMORY when the call had to end
    std::vector<std::string> defects;  // faults of the routine: blocks leaked, released twice
};

class ReferenceHost {
  public:
    explicit ReferenceHost(int rows = 25, int cols = 80);
    ~ReferenceHost();
    ReferenceHost(const ReferenceHost&) = delete;
    ReferenceHost& operator=(const ReferenceHost&) = delete;

    // Calls a routine with the host bound for the call.
    CallResult call(HostRoutine routine, std::span<const Arg> args);
    CallResult call(HostRoutine routine, std::vector<Value> args);

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    void resize(int rows, int cols);  // a new screen, blank in the standard colour

    Allocator& memory() { return memory_; }
    const Allocator& memory() const { return memory_; }

    // The current colour as a PC attribute, and the setting it came from; the screen's blank
    // attribute follows it. The routines see it through host_colour_from_attribute.
    uint8_t colour_attribute = 0x07;
    std::string colour_setting = "W/N";

    // The output position on the screen (SETPOS, DISPOUT, ROW, COL).
    int cursor_row = 0, cursor_col = 0;

    // The runtime table through which the host_* operations reach this host.
    const HostRuntime* runtime() const { return &runtime_; }

  private:
    friend struct HostOps;
    HostRuntime runtime_{};
    Screen screen_;
    Allocator memory_;
    std::span<const Arg> args_;
    void* landing_ = nullptr;  // the jmp_buf of the call in progress, where an ended call goes
    [[noreturn]] void end_call();
    // The call in progress writes its result and its defects straight into its CallResult;
    // between calls (the runtime bound by hand), into the host's own.
    Value idle_result_;
    std::vector<std::string> idle_defects_;
    Value* result_ = &idle_result_;
    std::vector<std::string>* defects_ = &idle_defects_;
    static const Value& nil_value();
    const Value& param(int n) const {
        if (n < 1 || size_t(n) > args_.size()) return nil_value();
        return args_[size_t(n) - 1].get();
    }
};

}  // namespace xbn
