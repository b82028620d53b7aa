// The reference host: the runtime that the shell, the tests and the demos call routines through.
#include "reference_host.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

namespace xbn {

namespace {

constexpr size_t kGuardBytes = 16;
constexpr uint8_t kGuardFill = 0xAB;  // behind every block
constexpr uint8_t kFreedFill = 0xDD;  // over every released block
constexpr uint8_t kFreshFill = 0xCD;  // over every new block: a routine must not rely on zeros
constexpr size_t kAdoptFrom = 256;    // the shortest result taken over rather than copied

}  // namespace

Value Value::character(std::string s) {
    Value v;
    v.kind = Kind::Character;
    v.text = std::move(s);
    return v;
}
Value Value::numeric(double d) {
    return numeric(d, d == std::trunc(d) || !std::isfinite(d) ? 0 : 2);
}
Value Value::numeric(double d, int decimals) {
    return numeric(d, default_width(d, decimals), decimals);
}
Value Value::numeric(double d, int width, int decimals) {
    Value v;
    v.kind = Kind::Numeric;
    v.number = d;
    v.width = int16_t(std::clamp(width, 0, int(INT16_MAX)));
    v.decimals = int16_t(std::clamp(decimals, 0, int(INT16_MAX)));
    return v;
}
Value Value::integer(int64_t n) {
    Value v = numeric(double(n), 0);
    v.exact = true;
    v.whole = n;
    return v;
}
int Value::default_width(double d, int decimals) {
    // A whole number from -999999999 to 9999999999 fits in 10 places; a fraction gets 20
    // from -999999999 down, and above 9999999999 (9999999999.01 too).
    const double low = decimals == 0 && d == std::trunc(d) ? -1e9 : -999999999.0;
    return d <= low || d > 9999999999.0 ? 20 : 10;
}
Value Value::boolean(bool b) {
    Value v;
    v.kind = Kind::Logical;
    v.logical = b;
    return v;
}
Value Value::day(int32_t days) {
    Value v;
    v.kind = Kind::Date;
    v.date = days;
    return v;
}
namespace {

// Takes an array's count out of the books as the array goes.
struct ArrayBooks {
    size_t counted = 0;
    void operator()(std::vector<Value>* elements) const {
        detail::value_books.fetch_sub(counted, std::memory_order_relaxed);
        delete elements;
    }
};

}  // namespace

size_t value_bytes() {
    return detail::value_books.load(std::memory_order_relaxed);
}

void settle_array(const ArrayRef& array) {
    auto* books = std::get_deleter<ArrayBooks>(array);
    if (!books) return;
    const size_t now = sizeof(std::vector<Value>) + array->capacity() * sizeof(Value);
    detail::value_books.fetch_add(now - books->counted, std::memory_order_relaxed);  // or less
    books->counted = now;
}

Value Value::make_array(std::vector<Value> elements) {
    Value v;
    v.kind = Kind::Array;
    // (Should the control block fail to come, the elements go through the deleter.)
    v.array = ArrayRef(new std::vector<Value>(std::move(elements)), ArrayBooks{});
    settle_array(v.array);
    return v;
}

void Value::release_nested() noexcept {
    std::vector<ArrayRef> pending;
    try {
        pending.push_back(std::move(array));
        while (!pending.empty()) {
            ArrayRef a = std::move(pending.back());
            pending.pop_back();
            if (a.use_count() != 1) continue;
            for (Value& element : *a)
                if (element.array) pending.push_back(std::move(element.array));
        }
    } catch (const std::bad_alloc&) {
        // No room for the list: what is left goes the ordinary way.
    }
}

// Days from civil, after the well-known era algorithm; day 1 is 0001-01-01.
int32_t date_from_ymd(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t unix_days = int64_t(era) * 146097 + doe - 719468;
    return static_cast<int32_t>(unix_days + 719163);
}

void date_to_ymd(int32_t days, int& y, int& m, int& d) {
    int64_t z = int64_t(days) - 719163 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// ---- Screen ----

Screen::Screen(int rows, int cols, uint8_t attribute)
    : rows_(rows < 1 ? 1 : rows), cols_(cols < 1 ? 1 : cols), cells_(size_t(rows_) * cols_ * 2) {
    fill(' ', attribute);
}

void Screen::fill(uint8_t character, uint8_t attribute) {
    for (size_t i = 0; i < cells_.size(); i += 2) {
        cells_[i] = character;
        cells_[i + 1] = attribute;
    }
}

bool Screen::clip(int& top, int& left, int& bottom, int& right) const {
    return host_clip_rect(rows_, cols_, &top, &left, &bottom, &right) != 0;
}

namespace {

// Moves the part on the screen of the rectangle top..bottom, left..right between the screen's
// cells and a buffer of the whole rectangle (2 bytes a cell, row after row), one run of cells
// at a time by copy(screen cells, buffer cells, bytes).
template <class S, class Buffer, class Copy>
void copy_rectangle(S& screen, int top, int left, int bottom, int right, Buffer* buffer,
                    Copy copy) {
    int t = top, l = left, b = bottom, r = right;
    if (!buffer || !screen.clip(t, l, b, r)) return;
    const size_t run = size_t(r - l + 1) * 2;
    if (left == 0 && right == screen.cols() - 1) {  // whole rows: both lie end to end alike
        copy(screen.cell(t, 0), buffer + size_t(t - top) * run, run * size_t(b - t + 1));
        return;
    }
    const size_t width = size_t(int64_t(right) - left + 1);  // cells a buffer row holds
    for (int row = t; row <= b; ++row)
        copy(screen.cell(row, l), buffer + (size_t(row - top) * width + size_t(l - left)) * 2, run);
}

}  // namespace

void Screen::save(int top, int left, int bottom, int right, uint8_t* buffer) const {
    copy_rectangle(
        *this, top, left, bottom, right, buffer,
        [](const uint8_t* cells, uint8_t* out, size_t n) { std::memcpy(out, cells, n); });
}

void Screen::restore(int top, int left, int bottom, int right, const uint8_t* buffer) {
    copy_rectangle(*this, top, left, bottom, right, buffer,
                   [](uint8_t* cells, const uint8_t* in, size_t n) { std::memcpy(cells, in, n); });
}

// ---- Allocator ----

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepSpare = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepSpare = false;
#else
constexpr bool kKeepSpare = true;
#endif
#else
constexpr bool kKeepSpare = true;
#endif
constexpr size_t kMostSpare = size_t(64) << 20;  // larger blocks go back at once

}  // namespace

void Allocator::keep_spare(Block& block) {
    if (!kKeepSpare || block.storage.size() > kMostSpare ||
        block.storage.size() <= spare_.storage.size())
        return;
    spare_.storage = std::move(block.storage);
}

bool Allocator::guard_intact(Block& block) const {
    static_assert(kGuardBytes == 2 * sizeof(uint64_t));
    constexpr uint64_t kGuardWord = 0x0101010101010101u * kGuardFill;
    uint64_t guard[2];
    std::memcpy(guard, block.bytes() + block.size, kGuardBytes);
    return ((guard[0] ^ kGuardWord) | (guard[1] ^ kGuardWord)) == 0;
}

void* Allocator::alloc(size_t size) {
    if (fails_now()) return nullptr;
    if (size > limit || live_bytes_ > limit - size) return nullptr;
    if (size > SIZE_MAX - kGuardBytes) return nullptr;
    const size_t capacity = size + kGuardBytes;
    try {
        live_.emplace_back();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    Block& block = live_.back();
    if (spare_.storage.size() >= capacity) {
        block.storage = std::move(spare_.storage);
    } else {
        try {
            // A string cannot be sized without filling it: a new block costs a pass over its
            // bytes, which a runtime's own allocator does not pay.
            block.storage.assign(capacity, char(kFreshFill));
        } catch (const std::bad_alloc&) {
            live_.pop_back();
            return nullptr;
        }
    }
    block.size = size;
    uint8_t* bytes = block.bytes();
    if (fill) std::memset(bytes, kFreshFill, size);
    std::memset(bytes + size, kGuardFill, kGuardBytes);
    ++held_;
    live_bytes_ += size;
    if (live_bytes_ > peak_bytes_) peak_bytes_ = live_bytes_;
    ++total_blocks_;
    return bytes;
}

bool Allocator::adopt(const void* bytes, size_t length, std::string& text) {
    // A short result is copied: the copy costs less than a new block for the next call. So is
    // one much shorter than its block, so that it does not hold the whole block.
    if (length < kAdoptFrom) return false;
    auto it = std::find_if(live_.rbegin(), live_.rend(),
                           [bytes](Block& b) { return b.bytes() == bytes; });
    if (it == live_.rend() || length > it->size || !guard_intact(*it)) return false;
    if (length < it->size / 2) return false;
    try {
        adopted_.push_back(Adopted{bytes, length});
    } catch (const std::bad_alloc&) {
        return false;
    }
    Block block = std::move(*it);
    live_bytes_ -= block.size;
    live_.erase(std::next(it).base());
    block.storage.resize(length);  // shorter: no new storage, the bytes stay where they are
    text = std::move(block.storage);
    ++adopted_total_;
    return true;
}

bool Allocator::release(void* bytes, std::string& defect) {
    const auto adopted = std::find_if(adopted_.rbegin(), adopted_.rend(),
                                      [bytes](const Adopted& a) { return a.bytes == bytes; });
    if (adopted != adopted_.rend()) {
        if (fill) {  // what the result must still hold when the call ends
            try {
                watched_.push_back(
                    Watched{bytes, std::string(static_cast<const char*>(bytes), adopted->length)});
                checks_pending_ = true;
            } catch (const std::bad_alloc&) {
            }
        }
        adopted_.erase(std::next(adopted).base());
        --held_;
        return true;
    }
    auto it = std::find_if(live_.rbegin(), live_.rend(),
                           [bytes](Block& b) { return b.bytes() == bytes; });
    if (it == live_.rend()) {
        defect = "released a block that is not live (released twice, or not from host_alloc)";
        return false;
    }
    Block& block = *it;
    const bool intact = guard_intact(block);
    if (!intact)
        defect = "wrote past the end of a block of " + std::to_string(block.size) + " bytes";
    --held_;
    live_bytes_ -= block.size;
    if (fill) {
        std::memset(block.bytes(), kFreedFill, block.size + kGuardBytes);
        try {  // kept, filled, until the outermost call ends: a write into it then shows
            released_.push_back(std::move(block));
            checks_pending_ = true;
        } catch (const std::bad_alloc&) {
        }
    }
    keep_spare(block);
    live_.erase(std::next(it).base());
    return intact;
}

void Allocator::check_released(const std::string& result, std::vector<std::string>& defects,
                               bool outermost) {
    for (auto w = watched_.begin(); w != watched_.end();) {
        if (w->bytes != result.data()) {
            ++w;
            continue;
        }
        if (result.size() == w->at_release.size() && result != w->at_release)
            defects.push_back("wrote into a block of its result after releasing it");
        w = watched_.erase(w);
    }
    if (!outermost) return;
    for (Block& block : released_) {
        const uint8_t* bytes = block.bytes();
        const size_t size = block.size + kGuardBytes;
        if (std::find_if(bytes, bytes + size, [](uint8_t b) { return b != kFreedFill; }) !=
            bytes + size)
            defects.push_back("wrote into a block of " + std::to_string(block.size) +
                              " bytes after releasing it");
        keep_spare(block);
    }
    released_.clear();
    watched_.clear();
    checks_pending_ = false;
}

void Allocator::release_since(size_t count) {
    while (live_.size() > count) {
        --held_;
        live_bytes_ -= live_.back().size;
        keep_spare(live_.back());
        live_.pop_back();
    }
}

void Allocator::release_all() {
    release_since(0);
    released_.clear();
    watched_.clear();
    checks_pending_ = false;
}

Allocator& Allocator::operator=(Allocator&& other) noexcept {
    if (this == &other) return *this;
    release_all();
    live_ = std::move(other.live_);
    other.live_.clear();
    adopted_ = std::move(other.adopted_);
    other.adopted_.clear();
    watched_ = std::move(other.watched_);
    other.watched_.clear();
    released_ = std::move(other.released_);
    other.released_.clear();
    checks_pending_ = std::exchange(other.checks_pending_, false);
    spare_ = std::exchange(other.spare_, Block{});
    held_ = std::exchange(other.held_, 0);
    live_bytes_ = std::exchange(other.live_bytes_, 0);
    peak_bytes_ = other.peak_bytes_;
    total_blocks_ = other.total_blocks_;
    adopted_total_ = other.adopted_total_;
    limit = other.limit;
    fill = other.fill;
    fail_nth = other.fail_nth;
    return *this;
}

Allocator::~Allocator() {
    release_all();
}

// ---- The runtime operations ----

const Value& ReferenceHost::nil_value() {
    static const Value nil;
    return nil;
}

struct HostOps {
    static ReferenceHost& h(void* self) { return *static_cast<ReferenceHost*>(self); }

    static int param_count(void* self) { return int(h(self).args_.size()); }
    static int param_type(void* self, int n) {
        ReferenceHost& host = h(self);
        if (n < 1 || size_t(n) > host.args_.size()) return 0;
        const Arg& a = host.args_[size_t(n) - 1];
        int bits = a.get().type_bits();
        return bits && a.variable ? bits | HOST_BYREF : bits;
    }
    // The library asks each read only of a parameter of its type (an element within the
    // array, for store_int).
    static const char* param_string(void* self, int n) { return h(self).param(n).text.c_str(); }
    static size_t param_string_size(void* self, int n) { return h(self).param(n).text.size(); }
    static double param_number(void* self, int n) { return h(self).param(n).number; }
    static int param_logical(void* self, int n) { return h(self).param(n).logical ? 1 : 0; }
    static int param_array_length(void* self, int n) { return int(h(self).param(n).array->size()); }
    // Parameters whole, type and value together, as the library reads them once a call.
    static int param_read(void* self, int first, int count, HostParam* params) {
        const std::span<const Arg> args = h(self).args_;
        const size_t from = size_t(first) - 1, asked = size_t(count);  // from 0, and how many
        const size_t total = args.size();
        const size_t given = from < total ? std::min(asked, total - from) : 0;
        const Arg* a = args.data() + from;
        for (HostParam *p = params, *end = params + given; p != end; ++p, ++a) {
            const Value& v = a->get();
            const int bits = v.type_bits();  // 0 for NIL, and for a block: no value of a routine's
            if (bits == HOST_CHARACTER) {
                p->string = v.text.c_str();
                p->size = v.text.size();
            } else if (bits == HOST_NUMERIC) {
                p->number = v.number;
            } else if (bits == HOST_LOGICAL) {
                p->logical = v.logical ? 1 : 0;
            } else if (bits == HOST_ARRAY) {
                p->array_length = int(v.array->size());
            }
            p->type = bits && a->variable ? bits | HOST_BYREF : bits;
        }
        return int(total);
    }
    static void store_int(void* self, int value, int n, int i) {
        (*h(self).param(n).array)[size_t(i) - 1] = Value::numeric(value);
    }
    // A number or a flag goes into the slot in place: no value is made and moved for it.
    static Value& scalar_result(void* self, Value::Kind kind) {
        Value& r = *h(self).result_;
        r.kind = kind;
        r.exact = false;
        r.text.clear();
        if (r.array) r.array.reset();
        return r;
    }
    static void return_logical(void* self, int flag) {
        scalar_result(self, Value::Kind::Logical).logical = flag != 0;
    }
    static void return_number(void* self, double v) {
        scalar_result(self, Value::Kind::Numeric).number = v;
    }
    static void return_bytes(void* self, const void* bytes, size_t length) {
        // The copy can fail like any allocation; the call then ends as host_alloc ends it,
        // with the slot as it was.
        ReferenceHost& host = h(self);
        bool exhausted = host.memory_.fails_now();
        if (!exhausted) {
            Value& r = *host.result_;
            try {
                // The slot's own string (the bytes may lie in it); one shared with another
                // value is left to that value.
                if (r.text.shared()) r.text.clear();
                std::string& text = r.text.edit();
                if (!host.memory_.adopt(bytes, length, text))  // a block of the call's own
                    text.assign(static_cast<const char*>(bytes), length);
                r.text.settle();
                r.kind = Value::Kind::Character;
                r.exact = false;
                if (r.array) r.array.reset();
            } catch (const std::bad_alloc&) {
                exhausted = true;
            }
        }
        if (exhausted) host.end_call();
    }
    static void return_nil(void* self) { scalar_result(self, Value::Kind::Nil); }
    static void* alloc(void* self, size_t size) {
        void* block = h(self).memory_.alloc(size);
        if (!block) h(self).end_call();
        return block;
    }
    static void free(void* self, void* block) {
        std::string defect;
        if (!h(self).memory_.release(block, defect)) h(self).defects_->push_back(std::move(defect));
    }
    static void screen_save(void* self, int top, int left, int bottom, int right, void* buffer) {
        h(self).screen_.save(top, left, bottom, right, static_cast<uint8_t*>(buffer));
    }
    static void screen_restore(void* self, int top, int left, int bottom, int right,
                               const void* buffer) {
        h(self).screen_.restore(top, left, bottom, right, static_cast<const uint8_t*>(buffer));
    }
    static void screen_size(void* self, int* rows, int* cols) {
        *rows = h(self).screen_.rows();
        *cols = h(self).screen_.cols();
    }
    static void standard_colour(void* self, unsigned char pair[8]) {
        host_colour_from_attribute(h(self).colour_attribute, pair);
    }
};

ReferenceHost::ReferenceHost(int rows, int cols) : screen_(rows, cols, colour_attribute) {
    runtime_ = HostRuntime{sizeof(HostRuntime),
                           this,
                           HostOps::param_count,
                           HostOps::param_type,
                           HostOps::param_string,
                           HostOps::param_string_size,
                           HostOps::param_number,
                           HostOps::param_logical,
                           HostOps::param_array_length,
                           HostOps::store_int,
                           HostOps::return_logical,
                           HostOps::return_number,
                           HostOps::return_bytes,
                           HostOps::return_nil,
                           HostOps::alloc,
                           HostOps::free,
                           HostOps::screen_save,
                           HostOps::screen_restore,
                           HostOps::screen_size,
                           HostOps::standard_colour,
                           HostOps::param_read};
}

ReferenceHost::~ReferenceHost() = default;

void ReferenceHost::resize(int rows, int cols) {
    screen_ = Screen(rows, cols, colour_attribute);
}

namespace {

// Runs a routine with a landing point for a call that the host ends: false when it ended so.
// Only plain data lives in the frames that the jump leaves, the routines' frames included,
// so leaving them this way is defined.
bool run_routine(const HostRuntime* runtime, HostRoutine routine, std::jmp_buf& landing) {
    if (setjmp(landing) != 0) return false;
    host_call(runtime, routine);
    return true;
}

}  // namespace

void ReferenceHost::end_call() {
    std::longjmp(*static_cast<std::jmp_buf*>(landing_), 1);
}

CallResult ReferenceHost::call(HostRoutine routine, std::span<const Arg> args) {
    CallResult out;
    if (!routine) return out;
    // The call writes its result and its defects into out as it goes. A call made while another
    // is in progress has an out of its own: the outer one's result and defects stay as they are.
    const size_t live_before = memory_.live_blocks();
    const size_t held_before = memory_.held_blocks();
    const std::span<const Arg> outer_args = args_;
    void* const outer_landing = landing_;
    Value* const outer_result = result_;
    std::vector<std::string>* const outer_defects = defects_;
    args_ = args;
    result_ = &out.value;
    defects_ = &out.defects;
    std::jmp_buf landing;
    landing_ = &landing;
    const HostRuntime* outer = host_bound();
    if (!run_routine(&runtime_, routine, landing)) [[unlikely]] {
        out.error = HOST_ERROR_MEMORY;
        host_bind(outer);  // the ended call did not bind back
    }
    landing_ = outer_landing;
    result_ = outer_result;
    defects_ = outer_defects;
    args_ = outer_args;
    const size_t unreleased = memory_.held_blocks() - held_before;
    if (out.error == 0 && unreleased > 0) [[unlikely]] {
        out.defects.push_back(std::to_string(unreleased) +
                              " block(s) from host_alloc not released by the end of the call");
    }
    memory_.check_after_call(out.value.text, out.defects, !outer_landing);
    if (!outer_landing) memory_.forget_adopted();
    // An ended call leaves its blocks behind; so may a faulty one. The host frees them.
    if (out.error != 0 || !out.defects.empty()) [[unlikely]]
        memory_.release_since(live_before);
    return out;
}

CallResult ReferenceHost::call(HostRoutine routine, std::vector<Value> args) {
    std::vector<Arg> list;
    list.reserve(args.size());
    for (Value& v : args) list.push_back(Arg{std::move(v), nullptr});
    return call(routine, std::span<const Arg>(list));
}

}  // namespace xbn
