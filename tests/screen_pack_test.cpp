// Screen image packing: the kernels on bytes, SCRCOMP and SCRDECOMP through the host.
#include "screen/screen_pack.h"

#include <random>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "kernel_levels.h"

using namespace xbn;
using namespace xbn::testing;

namespace {

using Byte = unsigned char;
using Bytes = std::vector<Byte>;

Bytes hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

std::string to_hex(const Bytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

// n copies of the cell given in hex.
std::string repeat(const std::string& cell, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += cell + " ";
    return s;
}

std::string as_string(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Each block exactly as large as the kernels are told, so the sanitizer sees any overrun.
Bytes pack(const Bytes& in) {
    Bytes out(packed_cells_bound(in.data(), in.size()));
    out.resize(pack_cells(in.data(), out.data(), in.size()));
    return out;
}
// Both ways: working out every window, and taking the windows from the size pass's plan.
Bytes unpack(const Bytes& in) {
    Bytes out(packed_cells_size(in.data(), in.size()));
    EXPECT_EQ(unpack_cells(in.data(), out.data(), in.size(), out.size()), out.size());
    UnpackPlan plan;
    Bytes planned(packed_cells_size(in.data(), in.size(), plan));
    EXPECT_EQ(planned.size(), out.size());
    EXPECT_EQ(unpack_cells(in.data(), planned.data(), in.size(), planned.size(), plan),
              planned.size());
    EXPECT_EQ(planned, out);
    return out;
}

// The packing steps one cell at a time, as the format is defined, with a lone cell whose
// character is the marker written as a run of 1: the model the fast kernel must agree with.
Bytes model_pack(const Bytes& in) {
    Bytes out;
    const unsigned char* pending = nullptr;
    size_t r = 0;
    auto flush = [&] {
        if (!pending) return;
        if (r > 0 || pending[0] == 0xFF)
            out.insert(out.end(),
                       {0xFF, static_cast<unsigned char>(r + 1), pending[0], pending[1]});
        else
            out.insert(out.end(), {pending[0], pending[1]});
    };
    for (size_t i = 0; i + 1 < in.size(); i += 2) {
        const unsigned char* c = &in[i];
        if (pending && c[0] == pending[0] && c[1] == pending[1]) {
            if (++r == 255) {
                out.insert(out.end(), {0xFF, 0xFF, pending[0], pending[1]});
                pending = c;
                r = 0;
            }
        } else {
            flush();
            pending = c;
            r = 0;
        }
    }
    flush();
    return out;
}

// The unpacking walk, element by element, stopping at an element cut off by the end.
Bytes model_unpack(const Bytes& in) {
    Bytes out;
    for (size_t at = 0; at + 2 <= in.size();) {
        if (in[at] != 0xFF) {
            out.insert(out.end(), {in[at], in[at + 1]});
            at += 2;
        } else if (at + 4 <= in.size()) {
            for (int k = 0; k < in[at + 1]; ++k) out.insert(out.end(), {in[at + 2], in[at + 3]});
            at += 4;
        } else {
            break;
        }
    }
    return out;
}

}  // namespace

TEST(PackCells, Table) {
    at_every_kernel_level([] {
        struct Case {
            std::string in, out;
        } cases[] = {
            {"41 07", "41 07"},
            {"41 07 41 07", "FF 02 41 07"},
            {"41 07 41 07 41 07 42 1F", "FF 03 41 07 42 1F"},
            {repeat("20 07", 255), "FF FF 20 07"},
            {repeat("20 07", 256), "FF FF 20 07 20 07"},
            {repeat("20 07", 257), "FF FF 20 07 FF 02 20 07"},
            {repeat("20 07", 510), "FF FF 20 07 FF FF 20 07"},
            {"00 00", "00 00"},
            {"41 07 00 00 42 1F", "41 07 00 00 42 1F"},
            {"00 00 00 00 42 1F", "FF 02 00 00 42 1F"},
            {"FF 41 FF 41 42 07", "FF 02 FF 41 42 07"},
            // Equal bytes in different places are different cells.
            {"41 07 07 41", "41 07 07 41"},
            // The stretch runs on across the fast path's groups of four.
            {"41 07 42 07 43 07 44 07" + repeat("45 07", 9) + "46 07",
             "41 07 42 07 43 07 44 07 FF 09 45 07 46 07"},
            // A lone cell with the marker as its character: a run of 1.
            {"FF 41", "FF 01 FF 41"},
            {"41 07 FF 41 42 07 43 07 44 07", "41 07 FF 01 FF 41 42 07 43 07 44 07"},
            {repeat("FF 41", 256), "FF FF FF 41 FF 01 FF 41"},
            {"FF FF FF FF", "FF 02 FF FF"},
            // Nothing, and an odd byte that is no cell.
            {"", ""},
            {"41 07 42", "41 07"},
            {"FF", ""},
        };
        for (const Case& c : cases) {
            const Bytes in = hex(c.in);
            const Bytes packed = pack(in);
            EXPECT_EQ(to_hex(packed), to_hex(hex(c.out))) << c.in.substr(0, 40);
            if (in.size() % 2 == 0) {
                EXPECT_EQ(unpack(packed), in) << c.in.substr(0, 40);
            }
        }
    });
}

TEST(PackCells, BoundCountsTwoMoreForEachMarkerCell) {
    at_every_kernel_level([] {
        EXPECT_EQ(packed_cells_bound(nullptr, 0), 0u);
        const Bytes plain = hex("41 07 FE FF 42 07 07 FF");  // 0xFF only as an attribute
        EXPECT_EQ(packed_cells_bound(plain.data(), plain.size()), plain.size());
        const Bytes markers = hex(repeat("FF 01 FF 02", 5) + "FF 03");  // eleven lone marker cells
        EXPECT_EQ(packed_cells_bound(markers.data(), markers.size()), 2 * markers.size());
        EXPECT_EQ(pack(markers).size(), 2 * markers.size());  // the worst case fills it
        // Past the counters' 255 a lane: 20,000 marker cells between plain ones.
        Bytes many;
        for (size_t i = 0; i < 20001; ++i)
            many.insert(many.end(), {Byte(i % 2 ? 0x41 : 0xFF), 0x07});
        EXPECT_EQ(packed_cells_bound(many.data(), many.size()), many.size() + 2 * 10001);
        // The same with 0xFF as every attribute: an attribute is never a marker.
        for (size_t i = 1; i < many.size(); i += 2) many[i] = 0xFF;
        EXPECT_EQ(packed_cells_bound(many.data(), many.size()), many.size() + 2 * 10001);
        const Bytes odd = hex("FF 01 FF");
        EXPECT_EQ(packed_cells_bound(odd.data(), odd.size()), 4u);
    });
}

TEST(UnpackCells, Table) {
    at_every_kernel_level([] {
        struct Case {
            std::string in, out;
        } cases[] = {
            {"FF 03 20 07", "20 07 20 07 20 07"},
            {"FF 01 FF 41", "FF 41"},
            {"41 07 FF 00 41 07 42 07", "41 07 42 07"},
            {"FF 00 41 07", ""},
            {"FF 11 41 07", repeat("41 07", 17)},
            {"00 00 FF 02 00 00", "00 00 00 00 00 00"},
            {"", ""},
            // An element cut off by the end: the complete ones only.
            {"41", ""},
            {"41 07 42", "41 07"},
            {"FF", ""},
            {"41 07 FF", "41 07"},
            {"41 07 FF 03", "41 07"},
            {"41 07 FF 03 20", "41 07"},
            {"41 07 42 07 43 07 44 07 FF 02", "41 07 42 07 43 07 44 07"},
        };
        for (const Case& c : cases) {
            const Bytes in = hex(c.in);
            EXPECT_EQ(packed_cells_size(in.data(), in.size()), hex(c.out).size()) << c.in;
            EXPECT_EQ(to_hex(unpack(in)), to_hex(hex(c.out))) << c.in;
        }
    });
}

TEST(PackCells, RoundTripAndAgreesWithTheModel) {
    at_every_kernel_level([] {
        std::mt19937 rng(11);
        // Few distinct cells, so stretches of every length turn up, the marker among them.
        const unsigned char chars[] = {0x20, 0x41, 0xFF, 0x00}, attrs[] = {0x07, 0x1F, 0xFF};
        for (int round = 0; round < 3000; ++round) {
            Bytes in;
            const size_t stretches = rng() % 40;
            const unsigned kinds = 1 + rng() % 4;
            for (size_t s = 0; s < stretches; ++s) {
                const unsigned char c = chars[rng() % kinds], a = attrs[rng() % 3];
                const size_t n = rng() % 8 == 0 ? rng() % 600 : 1 + rng() % 5;
                for (size_t k = 0; k < n; ++k) in.insert(in.end(), {c, a});
            }
            const Bytes packed = pack(in);
            ASSERT_EQ(to_hex(packed), to_hex(model_pack(in))) << to_hex(in);
            ASSERT_EQ(unpack(packed), in) << to_hex(in);
            bool marker_cell = false;
            for (size_t i = 0; i < in.size(); i += 2) marker_cell |= in[i] == 0xFF;
            if (!marker_cell) {
                ASSERT_LE(packed.size(), in.size());
            }
        }
    });
}

// Random cells, few equal to the next, one in eight with the marker as its character: blocks of
// lone cells and lone marker cells, as saved screens of graphics characters hold them.
TEST(PackCells, LoneMarkerCellsAgreeWithTheModel) {
    at_every_kernel_level([] {
        std::mt19937 rng(8);
        for (int round = 0; round < 200; ++round) {
            Bytes in(2 * (rng() % 700));
            for (size_t i = 0; i < in.size(); i += 2) {
                in[i] = rng() % 8 == 0 ? 0xFF : Byte(rng());
                in[i + 1] = Byte(rng() % 3);
                if (i > 0 && rng() % 64 == 0) {  // now and then a run of 2
                    in[i] = in[i - 2];
                    in[i + 1] = in[i - 1];
                }
            }
            const Bytes packed = pack(in);
            ASSERT_EQ(to_hex(packed), to_hex(model_pack(in)));
            ASSERT_EQ(unpack(packed), in);
        }
    });
}

TEST(UnpackCells, ArbitraryBytesAgreeWithTheWalk) {
    at_every_kernel_level([] {
        std::mt19937 rng(5);
        for (int round = 0; round < 3000; ++round) {
            Bytes in(rng() % 300);
            for (unsigned char& b : in)
                b = rng() % 3 == 0 ? 0xFF : static_cast<unsigned char>(rng());
            ASSERT_EQ(unpack(in), model_unpack(in)) << to_hex(in);
        }
    });
}

// Element streams long enough for the windows of the walks: long stretches of cell elements,
// runs of every count (0 to 255) with the marker as their character now and then (chains of
// markers), runs placed across the windows' edges, and an incomplete last element at times.
TEST(UnpackCells, LongElementStreamsAgreeWithTheWalk) {
    at_every_kernel_level([] {
        std::mt19937 rng(21);
        for (int round = 0; round < 1500; ++round) {
            Bytes in;
            const size_t elements = rng() % 400;
            const unsigned plain_odds = 1 + rng() % 40;  // one run in this many elements
            for (size_t e = 0; e < elements; ++e) {
                const Byte c = rng() % 5 == 0 ? 0xFF : Byte(rng()), a = Byte(rng() % 4);
                if (rng() % plain_odds != 0) {
                    in.insert(in.end(), {c == 0xFF ? Byte(0x20) : c, a});
                    continue;
                }
                const unsigned pick = rng() % 8;
                const Byte count = pick < 3 ? Byte(pick) : pick == 7 ? 255 : Byte(rng());
                in.insert(in.end(), {0xFF, count, c, a});
            }
            if (rng() % 4 == 0) in.resize(in.size() + 1 + rng() % 3, 0xFF);  // cut off
            ASSERT_EQ(unpack(in), model_unpack(in)) << round;
        }
    });
}

// Values longer than the windows the size pass notes for the unpacking (64 KiB), so that the
// unpacking goes on past the plan's end working the windows out itself.
TEST(UnpackCells, ValuesPastThePlanAgreeWithTheWalk) {
    at_every_kernel_level([] {
        std::mt19937 rng(22);
        for (int round = 0; round < 3; ++round) {
            Bytes in;
            while (in.size() < 70000 + size_t(round) * 2) {
                const Byte c = rng() % 5 == 0 ? 0xFF : Byte(rng()), a = Byte(rng() % 4);
                if (rng() % 6 != 0)
                    in.insert(in.end(), {c == 0xFF ? Byte(0x20) : c, a});
                else
                    in.insert(in.end(), {0xFF, Byte(rng() % 4 == 0 ? rng() : rng() % 3), c, a});
            }
            ASSERT_EQ(unpack(in), model_unpack(in)) << round;
        }
    });
}

using ScreenPacking = HostTest;

TEST_F(ScreenPacking, Routines) {
    const std::string hello = as_string(hex("41 07 41 07 41 07 42 1F"));
    EXPECT_EQ(call("SCRCOMP", {S(hello)}).text, as_string(hex("FF 03 41 07 42 1F")));
    EXPECT_EQ(call("SCRDECOMP", {S(as_string(hex("FF 03 20 07")))}).text,
              as_string(hex("20 07 20 07 20 07")));
    EXPECT_EQ(call("SCRCOMP", {S(as_string(hex("FF 41")))}).text, as_string(hex("FF 01 FF 41")));
    EXPECT_EQ(call("SCRDECOMP", {S(as_string(hex("41 07 FF 03 20")))}).text,
              as_string(hex("41 07")));
    // The empty value gives the empty value; an odd length is no cell string.
    Value empty = call("SCRCOMP", {S("")});
    EXPECT_EQ(empty.kind, Value::Kind::Character);
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(call("SCRDECOMP", {S("")}).text, "");
    EXPECT_EQ(show(call("SCRCOMP", {S("abc")})), ".F.");
    EXPECT_EQ(show(call("SCRDECOMP", {S("abc")})), "\"ab\"");
}

TEST_F(ScreenPacking, ParameterRule) {
    for (const char* name : {"SCRCOMP", "SCRDECOMP"}) {
        const size_t blocks = host.memory().total_blocks();
        const std::vector<std::vector<Value>> bad = {
            {}, {S("ab"), S("ab")}, {N(1)}, {NIL()}, {L(true)}, {Value::day(1)}, {A({S("ab")})},
        };
        for (const auto& args : bad) EXPECT_EQ(show(call(name, args)), ".F.") << name;
        EXPECT_EQ(host.memory().total_blocks(), blocks) << name;  // refused before any block

        Value cells = S(as_string(hex("20 07 20 07")));
        const std::vector<Arg> by_ref = {Arg{Value::nil(), &cells}};
        CallResult r = call_args(name, by_ref);
        EXPECT_EQ(r.value.kind, Value::Kind::Character) << name;
        EXPECT_TRUE(r.defects.empty()) << name;
        EXPECT_EQ(cells.text, as_string(hex("20 07 20 07")));  // left as it was
    }
}

TEST_F(ScreenPacking, SizesBeyondSixteenBits) {
    // 40,000 bytes of cells with no runs pack to 40,000 bytes and come back whole.
    std::string cells;
    for (size_t i = 0; i < 20000; ++i) cells += {char('A' + i % 26), char(i % 2 ? 0x07 : 0x1F)};
    const Value packed = call("SCRCOMP", {S(cells)});
    EXPECT_EQ(packed.text, cells);
    EXPECT_EQ(call("SCRDECOMP", {packed}).text, cells);

    // 300 runs of 255 cells: 1,200 packed bytes, 153,000 unpacked.
    std::string blanks;
    for (size_t i = 0; i < 300 * 255; ++i) blanks += "\x20\x07";
    const Value small = call("SCRCOMP", {S(blanks)});
    EXPECT_EQ(small.text.size(), 1200u);
    const size_t blocks = host.memory().total_blocks();
    const Value whole = call("SCRDECOMP", {small});
    EXPECT_EQ(whole.text.size(), 153000u);
    EXPECT_EQ(whole.text, blanks);
    EXPECT_EQ(host.memory().total_blocks(), blocks + 1);  // one block, of the counted size
    EXPECT_EQ(host.memory().peak_bytes(), 153000u);
}
