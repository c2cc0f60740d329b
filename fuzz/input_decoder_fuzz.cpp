// Random terminal input, in random pieces at random times, into the input
// decoder. Checked on the way:
// - every keystroke is one the console takes as a key: never Ctrl+Break,
//   and a code-0 keystroke always has a scan code the console recognises;
// - a deadline, when there is one after a read, is the time of that read
//   plus the escape time; expire() before the deadline changes nothing, at
//   or after it settles everything and leaves no deadline;
// - with no deadline (or once expired) nothing is held back: a typed 'x' is
//   that key at once, and a cursor report or device-attributes reply gives
//   no keys, whole or in pieces;
// - a cursor report arriving while a sequence is unfinished turns into no
//   key: at most the unfinished part is settled;
// - with nothing held back, ESC and a letter are Esc, then the letter; and
//   while a query is outstanding a device control string is a reply, never
//   keys, and its sentinel's reply ends the wait;
// - the same bytes give the same keys, report and attributes reply whether
//   read in one piece or in the pieces of the run, when no gap between the
//   pieces reaches the deadline.
//
// Input: four header bytes, then pieces.
//   byte 0: flags (see below); byte 1: escape time, 1 + (b % 128) ms;
//   bytes 2, 3: the row and column of the probing cursor report, 1 + b.
//   Each piece: one control byte c, then its bytes. When c & 0x0F is 0Fh
//   the piece is one byte b repeated 1 + r times (b r follow), so that
//   sequences longer than any key are in reach; otherwise 1 + (c & 0x0F)
//   bytes of input follow (fewer at the end). Bits 4-6 of c choose the gap
//   before the piece (see gap()), bit 7 asks for a cursor report before it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.hpp"
#include "platform/posix/input_decoder.hpp"
#include "platform/posix/input_keys.hpp"

namespace {

using ivra::platform::Keystroke;
using ivra::platform::Position;
using ivra::platform::posix::InputDecoder;
using ivra::platform::posix::Millis;

enum Flags : std::uint8_t {
  erase_is_bs = 1,               // the terminal's erase byte is 08h, not 7Fh
  report_expected_at_start = 2,  // for the whole-versus-pieces comparison
  query_outstanding = 4,         // a sentinel is outstanding from the start, in both runs
};

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

struct Piece {
  std::string bytes;
  Millis gap;
  bool expect_report = false;
};

Millis gap(int choice, Millis escape) {
  switch (choice) {
    case 0:
      return Millis(0);
    case 1:
      return Millis(1);
    case 2:
      return escape / 2;
    case 3:
      return escape - Millis(1);
    case 4:
      return escape;  // exactly at the deadline
    case 5:
      return escape + Millis(1);
    case 6:
      return escape * 10;
    default:
      return Millis(3'600'000);
  }
}

std::vector<Keystroke> drain(InputDecoder& d) {
  std::vector<Keystroke> out;
  while (auto k = d.take_key()) {
    check(!(k->code == 0 && k->scan == 0), "no Ctrl+Break from terminal input");
    if (k->code == 0) check(ivra::console::is_recognised_scan(k->scan), "extended key recognised");
    out.push_back(*k);
  }
  return out;
}

bool starts_with(const std::vector<Keystroke>& all, const std::vector<Keystroke>& part) {
  if (part.size() > all.size()) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (!(all[i] == part[i])) return false;
  }
  return true;
}

// A copy of `d` with whatever it holds back settled, its keys and replies
// taken away.
InputDecoder settled(const InputDecoder& d, std::vector<Keystroke>* settled_keys = nullptr) {
  InputDecoder copy = d;
  drain(copy);
  if (auto at = copy.deadline()) copy.expire(*at);
  check(!copy.deadline().has_value(), "expire at the deadline ends it");
  auto keys = drain(copy);
  if (settled_keys) *settled_keys = std::move(keys);
  copy.take_cursor_report();
  copy.take_attributes_reply();
  while (copy.take_string_reply()) {
  }
  return copy;
}

struct Probe {
  std::string report;  // a cursor report, as a terminal sends it
  Position position;
  std::size_t split = 0;  // where the report comes in two reads
};

// What must hold for `d` as it stands after a read at `now`.
void probe(const InputDecoder& d, Millis now, Millis escape, const Probe& p) {
  std::vector<Keystroke> settle_keys;
  InputDecoder base = settled(d, &settle_keys);

  // Whether a paste is open: inside one, ESC [ A is text.
  bool in_paste = false;
  {
    InputDecoder copy = base;
    copy.feed("\x1b[A", now);
    const auto keys = drain(copy);
    in_paste = !(keys.size() == 1 && keys[0] == Keystroke{0, 0x48});
  }

  // Ending the paste, if any; outside one the marker means nothing.
  base.feed("\x1b[201~", now);
  check(drain(base).empty(), "paste end marker gives no key");
  check(!base.deadline().has_value(), "paste end marker complete");

  {
    InputDecoder copy = base;
    copy.feed("x", now);
    const auto keys = drain(copy);
    const Keystroke x{'x', ivra::platform::posix::typed_scan('x')};
    check(keys.size() == 1 && keys[0] == x, "nothing held back: 'x' is 'x'");
    check(!copy.deadline().has_value(), "nothing held back: no deadline after 'x'");
  }

  if (!in_paste) {
    InputDecoder copy = base;
    copy.feed("\x1bx", now);
    const auto keys = drain(copy);
    const Keystroke esc{0x1B, ivra::platform::posix::typed_scan(0x1B)};
    const Keystroke x{'x', ivra::platform::posix::typed_scan('x')};
    check(keys.size() == 2 && keys[0] == esc && keys[1] == x, "ESC x is Esc, then x");
  }

  if (!in_paste) {
    InputDecoder copy = base;
    copy.expect_sentinel();
    const int outstanding = copy.outstanding();
    copy.feed("\x1bP1+r524742\x1b\\\x1b[?62;22c", now);
    check(drain(copy).empty(), "string reply gives no key");
    check(copy.take_string_reply() == std::optional<std::string>("1+r524742"), "string reply read");
    check(copy.outstanding() == outstanding - 1, "the sentinel's reply is counted");
  }

  {
    InputDecoder copy = base;
    copy.expect_cursor_report();
    const std::string_view report = p.report;
    copy.feed(report.substr(0, p.split), now);
    copy.expire(now + escape - Millis(1));
    copy.feed(report.substr(p.split), now + escape - Millis(1));
    check(drain(copy).empty(), "cursor report gives no key");
    check(!copy.deadline().has_value(), "cursor report complete");
    check(copy.take_cursor_report() == p.position, "cursor report read");
    copy.feed("\x1b[?62;22c", now + escape);
    check(drain(copy).empty(), "attributes reply gives no key");
    check(copy.take_attributes_reply(), "attributes reply read");
  }

  // The report lands on whatever is unfinished. Inside a paste the terminal
  // does not answer, so that is not probed.
  if (!in_paste) {
    InputDecoder copy = d;
    drain(copy);
    copy.expect_cursor_report();
    copy.feed(p.report, now);
    const auto keys = drain(copy);
    check(starts_with(settle_keys, keys), "cursor report after an unfinished key gives no key");
  }
}

struct Outcome {
  std::vector<Keystroke> keys;
  std::vector<Keystroke> after_expiry;
  bool waits = false;
  std::optional<Position> report;
  bool attributes = false;
  std::vector<std::string> strings;
  int outstanding = 0;
};

Outcome finish(InputDecoder& d, Millis now) {
  Outcome o;
  o.keys = drain(d);
  o.waits = d.deadline().has_value();
  o.report = d.take_cursor_report();
  o.attributes = d.take_attributes_reply();
  while (auto s = d.take_string_reply()) o.strings.push_back(*s);
  o.outstanding = d.outstanding();
  d.expire(now + Millis(3'600'000));
  check(!d.deadline().has_value(), "expired for good");
  o.after_expiry = drain(d);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t flags = data[0];
  const Millis escape(1 + data[1] % 128);
  const std::uint8_t erase = (flags & erase_is_bs) ? 0x08 : 0x7F;
  Probe p;
  p.position = Position{1 + data[2], 1 + data[3]};
  p.report = "\x1b[" + std::to_string(p.position.row) + ";" + std::to_string(p.position.col) + "R";
  data += 4;
  size -= 4;

  std::vector<Piece> pieces;
  std::string all;
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t c = data[i++];
    std::string bytes;
    if ((c & 0x0F) == 0x0F) {
      if (i + 2 > size) break;
      bytes.assign(std::size_t{1} + data[i + 1], static_cast<char>(data[i]));
      i += 2;
    } else {
      const std::size_t n = std::min<std::size_t>(1 + (c & 0x0F), size - i);
      if (n == 0) break;
      bytes.assign(reinterpret_cast<const char*>(data + i), n);
      i += n;
    }
    all += bytes;
    pieces.push_back(Piece{std::move(bytes), gap((c >> 4) & 0x07, escape), (c & 0x80) != 0});
  }

  // The run: pieces at their times, expiring as time passes.
  {
    InputDecoder d(erase, escape);
    if (flags & query_outstanding) d.expect_sentinel();
    Millis now(1000);
    for (const Piece& piece : pieces) {
      now += piece.gap;
      const auto before = d.deadline();
      d.expire(now);
      if (before && now < *before) {
        check(d.deadline() == before, "expire before the deadline keeps it");
        check(!d.has_key(), "expire before the deadline settles nothing");
      } else {
        check(!d.deadline().has_value(), "expire at the deadline ends it");
      }
      drain(d);
      if (piece.expect_report) d.expect_cursor_report();
      d.feed(piece.bytes, now);
      if (auto at = d.deadline()) {
        check(*at >= now, "deadline not before the last read");
        check(*at == now + escape, "deadline restarts on every read");
      }
      drain(d);
      p.split = static_cast<std::size_t>(now.count()) % (p.report.size() + 1);
      probe(d, now, escape, p);
    }
    finish(d, now);
  }

  // The same bytes whole and in pieces, no gap reaching the deadline.
  {
    const Millis start(1000);
    InputDecoder whole(erase, escape);
    InputDecoder split(erase, escape);
    if (flags & report_expected_at_start) {
      whole.expect_cursor_report();
      split.expect_cursor_report();
    }
    if (flags & query_outstanding) {
      whole.expect_sentinel();
      split.expect_sentinel();
    }
    whole.feed(all, start);
    Millis now = start;
    for (const Piece& piece : pieces) {
      now += std::min(piece.gap, escape - Millis(1));
      split.expire(now);
      split.feed(piece.bytes, now);
    }
    const Outcome a = finish(whole, start);
    const Outcome b = finish(split, now);
    check(a.keys == b.keys, "same keys whole and in pieces");
    check(a.waits == b.waits, "same wait whole and in pieces");
    check(a.report == b.report, "same cursor report whole and in pieces");
    check(a.attributes == b.attributes, "same attributes reply whole and in pieces");
    check(a.strings == b.strings, "same string replies whole and in pieces");
    check(a.outstanding == b.outstanding, "same sentinels outstanding whole and in pieces");
    check(a.after_expiry == b.after_expiry, "same keys after expiry whole and in pieces");
  }
  return 0;
}
