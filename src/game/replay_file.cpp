/*
 * Turns recorded input into a compact byte form and back, checking what it reads. A header comes
 * first, then just the steps that took input, each storing its distance from the one before, so
 * writer and reader must both carry the previous step's number. To write, take replay_header, call
 * append_replay_step with rising step numbers, and overwrite the count with replay_step_count as
 * the run grows. To read, read_replay checks the whole file and keeps the step bytes undecoded;
 * ReplayStepReader later decodes them one step at a time through the same read_step. check_content
 * then decides whether a replay fits this game.
 */
#include "game/replay_file.hpp"

#include "base/overloaded.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

namespace druvel::game {

namespace {

constexpr std::string_view tag = "DRUVELRP";
constexpr std::size_t max_version_text = 64;
// The highest raw values that read_record accepts. An enumerator added after one of these needs
// its bound moved along, or files that hold it are refused. Keys must also stay below key_up_base,
// so that presses and releases do not overlap.
constexpr std::uint8_t last_key = static_cast<std::uint8_t>(Key::Down);
constexpr std::uint8_t last_mouse_tag = static_cast<std::uint8_t>(MouseButton::Tag::Other);
constexpr std::uint8_t last_pad_button = static_cast<std::uint8_t>(PadButton::Start);

// --- writing ---

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low byte first whatever the machine's own order, as Reader::little_endian expects.
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i, value >>= 8)
        out.push_back(static_cast<std::uint8_t>(value));
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xac 0x02.
// Zero still takes one byte, and a full 64-bit value takes ten.
void put_varint(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    while (value >= 0x80) {
        // The cast keeps the low eight bits: seven of the value and the continuation bit.
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// Stores the exact bit pattern, not a rounded text, so the number read back equals the one the
// game was fed, down to the sign of a zero.
void put_float(std::vector<std::uint8_t>& out, float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Zigzag coding keeps small negative ids short: 0, -1, 1, -2 become 0, 1, 2, 3. Without it, -1
// would be 0xffffffff and take five bytes. The `pad` reader in read_record undoes this.
void put_pad(std::vector<std::uint8_t>& out, PadId pad)
{
    const auto value = static_cast<std::uint32_t>(pad);
    put_varint(out, (value << 1) ^ static_cast<std::uint32_t>(pad < 0 ? 0xffffffffu : 0u));
}

void put_button(std::vector<std::uint8_t>& out, MouseButton button)
{
    out.push_back(static_cast<std::uint8_t>(button.tag));
    out.push_back(button.number);
}

// A key record is one byte: the key for a press, key_up_base + the key for a release. Every other
// record is long_record_base + its tag, then its fields.
constexpr std::uint8_t key_up_base = 0x40;
// The first byte alone tells the three forms apart: below 0x40 a press, from 0x40 to 0x7f a
// release, from 0x80 a long record. For example, 0x02 presses key 2, 0x42 releases it, and 0x84
// starts a MouseMove.
constexpr std::uint8_t long_record_base = 0x80;

// The long records' tags, as the reader's cases name them.
template <std::size_t Tag, class Record>
constexpr bool tag_of = std::is_same_v<std::variant_alternative_t<Tag, InputEvent>, Record>;
// put_record writes the variant's index into the file, while read_record switches on plain
// numbers. Reordering InputEvent's alternatives would change what existing files mean, so it fails
// to compile here instead. The two key records are written without their index and need no such
// check.
static_assert(tag_of<2, MouseDown> && tag_of<3, MouseUp> && tag_of<4, MouseMove> && tag_of<5, MouseWheel>);
static_assert(tag_of<6, PadDown> && tag_of<7, PadUp> && tag_of<8, PadStick> && tag_of<9, PadGone>);

// Writes fields in the order in which read_record takes them; nothing in the bytes marks where a
// record ends, so a change to one side needs the same change to the other.
void put_record(std::vector<std::uint8_t>& out, const InputEvent& record)
{
    if (const auto* down = std::get_if<KeyDown>(&record)) {
        out.push_back(static_cast<std::uint8_t>(down->key));
        return;
    }
    if (const auto* up = std::get_if<KeyUp>(&record)) {
        out.push_back(static_cast<std::uint8_t>(key_up_base + static_cast<std::uint8_t>(up->key)));
        return;
    }
    out.push_back(static_cast<std::uint8_t>(long_record_base + record.index()));
    // The visitor must accept every alternative to compile; the empty key cases are never reached,
    // since both returned above.
    std::visit(base::Overloaded{
                   [](KeyDown) {},
                   [](KeyUp) {},
                   [&](MouseDown r) { put_button(out, r.button); },
                   [&](MouseUp r) { put_button(out, r.button); },
                   [&](MouseMove r) {
                       put_float(out, r.x);
                       put_float(out, r.y);
                   },
                   [&](MouseWheel r) {
                       put_float(out, r.dx);
                       put_float(out, r.dy);
                   },
                   [&](PadDown r) {
                       put_pad(out, r.pad);
                       out.push_back(static_cast<std::uint8_t>(r.button));
                   },
                   [&](PadUp r) {
                       put_pad(out, r.pad);
                       out.push_back(static_cast<std::uint8_t>(r.button));
                   },
                   [&](PadStick r) {
                       put_pad(out, r.pad);
                       put_float(out, r.x);
                   },
                   [&](PadGone r) { put_pad(out, r.pad); },
               },
               record);
}

// --- reading ---

// The bytes not yet read, and where they are in the file.
class Reader {
  public:
    // `position` is the offset of the first of `bytes` in the file; it serves the error messages
    // only and does not affect what is read.
    Reader(std::span<const std::uint8_t> bytes, std::size_t position) : bytes_(bytes), position_(position) {}

    bool at_end() const { return bytes_.empty(); }
    std::size_t left() const { return bytes_.size(); }
    std::size_t position() const { return position_; } // the next byte's offset in the file
    std::span<const std::uint8_t> rest() const { return bytes_; }

    // Takes all `count` bytes or none: when too few are left, the reader stays where it was. The
    // other reading methods rest on this one, so here alone the span and the position move, and
    // they move together.
    std::optional<std::span<const std::uint8_t>> take(std::size_t count)
    {
        if (bytes_.size() < count) return std::nullopt;
        const auto taken = bytes_.first(count);
        bytes_ = bytes_.subspan(count);
        position_ += count;
        return taken;
    }

    std::optional<std::uint8_t> byte()
    {
        const auto taken = take(1);
        if (!taken) return std::nullopt;
        return (*taken)[0];
    }

    // Goes from the last byte to the first, so that the first ends up lowest: 0x34 0x12 gives
    // 0x1234. `size` may be at most 8, or the top bytes would be shifted out.
    std::optional<std::uint64_t> little_endian(std::size_t size)
    {
        const auto taken = take(size);
        if (!taken) return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = size; i-- > 0;)
            value = (value << 8) | (*taken)[i];
        return value;
    }

    // A varint of at most 64 bits; `too_long` tells a number with too many digits from the end
    // of the file.
    std::optional<std::uint64_t> varint(bool& too_long)
    {
        std::uint64_t value = 0;
        // Shifts of 0, 7 and so on up to 63 allow ten bytes; a tenth that still announces another
        // is too long. `too_long` is only ever set, never cleared, so the caller must start it at
        // false.
        for (int shift = 0; shift < 64; shift += 7) {
            const auto next = byte();
            if (!next) return std::nullopt;
            value |= static_cast<std::uint64_t>(*next & 0x7f) << shift;
            if ((*next & 0x80) == 0) return value;
        }
        too_long = true;
        return std::nullopt;
    }

  private:
    // A view, not a copy: the bytes must outlive the reader.
    std::span<const std::uint8_t> bytes_;
    std::size_t position_;
};

std::unexpected<std::string> fail(std::string message)
{
    return std::unexpected(std::move(message));
}

// What is wrong with a step: the message, and whether the file merely ends inside it.
struct StepError {
    std::string message;
    // Decides the fate of the file in read_replay: a step cut short costs just the end of the
    // replay, while another error refuses the whole of it.
    bool cut_short = false;
};

std::string at_step(std::uint64_t step, std::size_t position)
{
    return "step " + std::to_string(step) + " (byte " + std::to_string(position) + "): ";
}

// One record of step `step`, or what is wrong with it.
std::expected<InputEvent, StepError> read_record(Reader& in, std::uint64_t step)
{
    // Kept before anything is taken, so that messages name the record's first byte rather than the
    // place where reading stopped.
    const std::size_t start = in.position();
    // The messages are made only when something is wrong: most records are read without one.
    const auto wrong = [&](std::string what) {
        return std::unexpected(StepError{at_step(step, start) + what});
    };
    const auto ends = [&] {
        return std::unexpected(
            StepError{at_step(step, start) + "the file ends inside a record (it is cut short)", true});
    };
    const auto kind = in.byte();
    if (!kind) return ends();

    // These lambdas each take one field from the reader and check it, so the order in which they
    // are called is the order of the fields in the file.
    const auto mouse_button = [&]() -> std::expected<MouseButton, StepError> {
        const auto tag_byte = in.byte();
        const auto number = in.byte();
        if (!tag_byte || !number) return ends();
        if (*tag_byte > last_mouse_tag)
            return wrong("a mouse button record holds button kind " + std::to_string(*tag_byte) +
                         ", which the game does not know");
        return MouseButton{static_cast<MouseButton::Tag>(*tag_byte), *number};
    };
    const auto number = [&]() -> std::expected<float, StepError> {
        const auto bits = in.little_endian(4);
        if (!bits) return ends();
        const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(*bits));
        // put_float would store an infinity or a not-a-number unchanged; refusing them here means
        // that the records handed on hold finite numbers.
        if (!std::isfinite(value)) return wrong("a record holds a number that is not finite");
        return value;
    };
    const auto pad = [&]() -> std::expected<PadId, StepError> {
        bool too_long = false;
        const auto value = in.varint(too_long);
        if (!value) return too_long ? wrong("a controller's id has too many digits") : ends();
        // A varint can carry 64 bits but an id has 32, so a larger value is refused before the
        // cast would silently drop its top half.
        if (*value > 0xffffffffu) return wrong("a controller's id is out of range");
        const auto zigzag = static_cast<std::uint32_t>(*value);
        // Undoes the zigzag of put_pad: 3 has its low bit set, so 1 is xored with all ones, which
        // gives -2; 2 has it clear and gives 1.
        return static_cast<PadId>((zigzag >> 1) ^ (0u - (zigzag & 1u)));
    };
    const auto pad_button = [&]() -> std::expected<PadButton, StepError> {
        const auto value = in.byte();
        if (!value) return ends();
        if (*value > last_pad_button)
            return wrong("a controller record holds button " + std::to_string(*value) +
                         ", which the game does not know");
        return static_cast<PadButton>(*value);
    };

    // Builds the record from its fields, passing the first error on.
    const auto make = [](auto build, auto... fields) -> std::expected<InputEvent, StepError> {
        std::optional<StepError> error;
        const auto check = [&](const auto& field) {
            if (!field && !error) error = field.error();
            return static_cast<bool>(field);
        };
        // The fold stops at the first field that failed, and `check` has stored its error by then,
        // so `error` holds a value whenever this returns.
        if (!(check(fields) && ...)) return std::unexpected(*error);
        return InputEvent{build(*fields...)};
    };

    if (*kind < long_record_base) {
        const bool down = *kind < key_up_base;
        const std::uint8_t key = down ? *kind : static_cast<std::uint8_t>(*kind - key_up_base);
        if (key > last_key)
            return wrong("a key record holds key " + std::to_string(key) + ", which the game does not know");
        if (down) return InputEvent{KeyDown{static_cast<Key>(key)}};
        return InputEvent{KeyUp{static_cast<Key>(key)}};
    }
    // Kinds 0 and 1 fall to the default: keys have their own one-byte form, and a long one for
    // them is refused.
    switch (*kind - long_record_base) {
    case 2:
        return make([](MouseButton b) { return MouseDown{b}; }, mouse_button());
    case 3:
        return make([](MouseButton b) { return MouseUp{b}; }, mouse_button());
    case 4: {
        // The first field is read into a variable because C++ leaves the order in which arguments
        // are evaluated open: two number() calls side by side could swap x and y. The other
        // two-field cases do the same.
        const auto x = number();
        return make([](float xv, float yv) { return MouseMove{xv, yv}; }, x, number());
    }
    case 5: {
        const auto dx = number();
        return make([](float xv, float yv) { return MouseWheel{xv, yv}; }, dx, number());
    }
    case 6: {
        const auto id = pad();
        return make([](PadId p, PadButton b) { return PadDown{p, b}; }, id, pad_button());
    }
    case 7: {
        const auto id = pad();
        return make([](PadId p, PadButton b) { return PadUp{p, b}; }, id, pad_button());
    }
    case 8: {
        const auto id = pad();
        return make([](PadId p, float x) { return PadStick{p, x}; }, id, number());
    }
    case 9:
        return make([](PadId p) { return PadGone{p}; }, pad());
    default:
        return wrong("a record has kind " + std::to_string(*kind - long_record_base) +
                     ", which the game does not know");
    }
}

// One step that took records, after `previous`: its number, its records into `records`.
std::expected<std::uint64_t, StepError> read_step(Reader& in, std::optional<std::uint64_t> previous,
                                                  std::vector<InputEvent>& records, std::uint64_t max_steps)
{
    const std::size_t start = in.position();
    const auto cut = [&](const std::string& where) {
        return std::unexpected(StepError{where + "the file ends inside the step (it is cut short)", true});
    };
    // One flag serves both varints of a step, since the first failure returns before the flag
    // could be used again.
    bool too_long = false;
    const auto header = in.varint(too_long);
    const std::string at_start = "byte " + std::to_string(start) + ": ";
    if (!header)
        return too_long ? std::unexpected(StepError{at_start + "a step's number has too many digits"})
                        : cut(at_start);
    // The header's low bit says whether a record count follows; the rest is the number of skipped
    // steps. A header of 11 is a gap of 5 with several records, and 10 the same gap with one.
    const std::uint64_t gap = *header >> 1;
    // The lowest number this step can have. The check below compares the gap with the room that is
    // left instead of adding first, so a huge gap cannot wrap around. With 100 steps allowed and
    // 97 before, first_free is 98 and the gap may be 0 or 1, giving step 98 or 99. The min keeps
    // the subtraction from going below zero.
    const std::uint64_t first_free = previous ? *previous + 1 : 0;
    if (gap >= max_steps - std::min(first_free, max_steps))
        return std::unexpected(StepError{at_start + "a step comes " + std::to_string(gap) +
                                         " steps after the one before, beyond the " +
                                         std::to_string(max_steps) + " steps a replay can hold"});
    const std::uint64_t step = first_free + gap;
    std::uint64_t count = 1;
    if ((*header & 1) != 0) {
        const auto several = in.varint(too_long);
        if (!several) {
            if (too_long)
                return std::unexpected(
                    StepError{at_step(step, start) + "its record count has too many digits"});
            return cut(at_step(step, start));
        }
        // One record must be written with the low bit clear, so a count of 0 or 1 here is an
        // error. The upper bound limits how much a single step can make `records` grow.
        if (*several < 2 || *several > max_records_per_step)
            return std::unexpected(StepError{at_step(step, start) + "it claims " + std::to_string(*several) +
                                             " records (2 to " + std::to_string(max_records_per_step) +
                                             " can be, where it says several)"});
        count = *several;
    }
    // Every record takes at least a byte: a count beyond what is left is cut short.
    if (count > in.left()) return cut(at_step(step, start));
    // Clearing keeps the vector's memory for the next step. After a failure `records` may hold the
    // part of the step that was read, so callers must look at the result first.
    records.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        auto record = read_record(in, step);
        if (!record) return std::unexpected(std::move(record.error()));
        records.push_back(*record);
    }
    return step;
}

} // namespace

// Builds the header with a step count of zero, to be overwritten in place later. The order and
// sizes of the fields must match what read_replay takes.
std::vector<std::uint8_t> replay_header(const ContentFingerprint& content, const std::string& game_version)
{
    std::vector<std::uint8_t> out(tag.begin(), tag.end());
    put_u16(out, replay_format_version);
    // Fills the space between the format version and the count with zeros; read_replay skips it
    // without looking at it.
    out.resize(replay_step_count_offset, 0);
    put_u64(out, 0);
    put_u64(out, content.simulation);
    put_u64(out, content.pictures);
    // Cut to the length that read_replay accepts, which also lets the length fit in its single
    // byte.
    const std::string_view version = std::string_view(game_version).substr(0, max_version_text);
    out.push_back(static_cast<std::uint8_t>(version.size()));
    out.insert(out.end(), version.begin(), version.end());
    return out;
}

// The same byte order as put_u64, so these eight bytes can replace the count at
// replay_step_count_offset without touching the rest of the header.
std::array<std::uint8_t, 8> replay_step_count(std::uint64_t steps)
{
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i, steps >>= 8)
        bytes[i] = static_cast<std::uint8_t>(steps);
    return bytes;
}

// `step` must be greater than `previous`, or the gap wraps around. `records` must hold at least
// one and at most max_records_per_step: the form has no way to say none, and a reader would take
// the next step's bytes for the missing record.
void append_replay_step(std::vector<std::uint8_t>& out, std::optional<std::uint64_t> previous,
                        std::uint64_t step, std::span<const InputEvent> records)
{
    // The very first step counts its gap from step 0. After step 4, step 10 has a gap of 5, and
    // with three records it starts with the bytes 11 and 3.
    const std::uint64_t gap = previous ? step - *previous - 1 : step;
    const bool several = records.size() > 1;
    put_varint(out, (gap << 1) | (several ? 1 : 0));
    if (several) put_varint(out, records.size());
    for (const InputEvent& record : records)
        put_record(out, record);
}

// Encodes steps already in memory, without a header. They must be in rising order and none may be
// empty, as append_replay_step needs; nothing is checked here.
Replay replay_of(std::span<const ReplayStep> steps, std::uint64_t step_count, ContentFingerprint content)
{
    Replay replay{
        .content = content, .game_version = {}, .step_count = step_count, .steps = {}, .warning = {}};
    std::optional<std::uint64_t> previous;
    for (const ReplayStep& step : steps) {
        append_replay_step(replay.steps, previous, step.step, step.records);
        previous = step.step;
    }
    return replay;
}

std::expected<Replay, std::string> read_replay(std::span<const std::uint8_t> bytes, ReplayLimits limits)
{
    if (bytes.empty()) return fail("the file is empty");
    if (bytes.size() > limits.bytes)
        return fail("the file is " + std::to_string(bytes.size()) + " bytes long, more than the " +
                    std::to_string(limits.bytes) + " a replay can be");
    const std::string_view start(reinterpret_cast<const char*>(bytes.data()),
                                 std::min(tag.size(), bytes.size()));
    // Compares just as much of the tag as the file has, so a file holding only "DRU" is reported
    // as cut short and not as something else.
    if (!tag.starts_with(start))
        return fail("this is not a Druvel replay (it does not begin with \"DRUVELRP\")");
    constexpr std::string_view cut_header = "the file ends inside its header (it is cut short)";
    if (bytes.size() < tag.size() + 2) return fail(std::string(cut_header));

    Reader in(bytes.subspan(tag.size()), tag.size());
    // The length check above guarantees these two bytes. The version is judged before the length
    // of the whole header, so a short file from a newer format gets the message about its version.
    const std::uint64_t version = *in.little_endian(2);
    if (version > replay_format_version)
        return fail("it was written in replay format " + std::to_string(version) +
                    " by a newer Druvel; this one reads format " + std::to_string(replay_format_version));
    if (version == 0) return fail("its replay format, 0, is not one the game knows");
    // The reads below use their results unchecked, up to and including the version text's length
    // byte. They rely on replay_header_size + 1 reaching that far, so a new header field must be
    // counted in it.
    if (bytes.size() < replay_header_size + 1) return fail(std::string(cut_header));
    in.take(replay_step_count_offset - tag.size() - 2);
    const std::uint64_t step_count = *in.little_endian(8);
    const std::uint64_t simulation = *in.little_endian(8);
    const std::uint64_t pictures = *in.little_endian(8);
    const std::uint8_t version_length = *in.byte();
    if (version_length > max_version_text)
        return fail("its header claims a game version text of " + std::to_string(version_length) +
                    " bytes (at most " + std::to_string(max_version_text) + ")");
    const auto version_text = in.take(version_length);
    if (!version_text) return fail(std::string(cut_header));
    if (step_count > limits.steps)
        return fail("its header claims " + std::to_string(step_count) + " steps, more than the " +
                    std::to_string(limits.steps) + " (a day of play) a replay can hold");

    // Every step is checked now, so that a replay that starts plays to its end; only the last
    // step's records are kept while checking.
    const std::size_t steps_start = in.position();
    // Moves forward only after a whole step, so the bytes of a step that was cut short are left
    // out of the replay.
    std::size_t steps_end = steps_start;
    std::string warning;
    std::vector<InputEvent> records;
    std::optional<std::uint64_t> previous;
    while (!in.at_end()) {
        const auto step = read_step(in, previous, records, limits.steps);
        if (!step) {
            if (!step.error().cut_short) return fail(step.error().message);
            // A write cut off (a crash, a power cut): the run up to the last whole step stays.
            warning = step.error().message + "; it plays up to " +
                      (previous ? "step " + std::to_string(*previous) + ", the last whole one" : "its start");
            break;
        }
        previous = *step;
        steps_end = in.position();
    }
    // The count is rewritten after each step's records, so it is at least the last recorded
    // step's number; a run that ended in between has that step too.
    if (previous && step_count < *previous)
        return fail("step " + std::to_string(*previous) + " comes after the last step of the run, " +
                    std::to_string(step_count) + ", that the header counts: the steps do not fit together");

    // With a last step of 41, a header count of 41 is accepted and becomes 42, a count of 50 stays
    // 50, and 40 was refused above.
    Replay replay;
    replay.content = {simulation, pictures};
    replay.game_version.assign(version_text->begin(), version_text->end());
    // The count is rewritten after each step's records: a run that ended in between has one
    // step more than the count says.
    replay.step_count = std::max(step_count, previous ? *previous + 1 : 0);
    replay.steps.assign(bytes.begin() + static_cast<std::ptrdiff_t>(steps_start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(steps_end));
    replay.warning = std::move(warning);
    return replay;
}

// Hands out the next step's number and fills `records`, replacing what they held; nothing is
// returned at the end. The reader is rebuilt on each call, so `left_` and `previous_` carry all
// the progress between calls.
std::optional<std::uint64_t> ReplayStepReader::next(std::vector<InputEvent>& records)
{
    if (left_.empty()) return std::nullopt;
    // The position starts at 0 because the messages that would use it are dropped here.
    Reader in(left_, 0);
    // Bounded by max_replay_steps and not by the limits that read_replay was given, so those must
    // not be larger, or steps accepted there would end the replay here.
    const auto step = read_step(in, previous_, records, max_replay_steps);
    // read_replay checked every step: a failure here means bytes that it never saw.
    if (!step) {
        // Emptying what is left makes later calls end at once too, instead of trying the same
        // bytes again.
        left_ = {};
        return std::nullopt;
    }
    left_ = in.rest();
    previous_ = *step;
    return *step;
}

// Decodes the whole replay at once. Each step gets its own copy of the records, since the reader
// reuses the one vector for the next step.
std::vector<ReplayStep> replay_steps(const Replay& replay)
{
    std::vector<ReplayStep> steps;
    ReplayStepReader reader(replay.steps);
    std::vector<InputEvent> records;
    while (const auto step = reader.next(records))
        steps.push_back({*step, records});
    return steps;
}

// Cuts the text to max_length, then replaces each byte outside 0x20 to 0x7e by a question mark. It
// works byte by byte, so a two-byte UTF-8 letter shows as two marks.
std::string printable_text(const std::string& text, std::size_t max_length)
{
    std::string shown;
    for (const char c : std::string_view(text).substr(0, max_length))
        shown += c >= 0x20 && c < 0x7f ? c : '?';
    return shown;
}

// The fingerprints alone decide; the game version appears in the messages but is not compared, so
// a replay from another version passes if its content matches.
std::expected<void, std::string> check_content(const Replay& replay, const ContentFingerprint& content)
{
    // The version text is the file's own: shown only as printable text, as the file's word.
    const std::string recorded_by =
        replay.game_version.empty()
            ? std::string("the file names no game version")
            : "the file says Druvel \"" + printable_text(replay.game_version) + "\" recorded it";
    // Checked first, so when both fingerprints differ the message names the difference that
    // changes how the run plays.
    if (replay.content.simulation != content.simulation)
        return fail("it was recorded with other rooms or movement than this game's (" + recorded_by +
                    "), so it would not play the same");
    if (replay.content.pictures != content.pictures)
        return fail("it was recorded with other pictures than this game's (" + recorded_by +
                    "), so it would not look the same");
    return {};
}

} // namespace druvel::game
