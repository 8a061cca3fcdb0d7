// A game controller as the Linux kernel's evdev driver shows one, served as a file through FUSE,
// for machines without /dev/uinput. SDL's Linux joystick driver knows an evdev device only through
// its ioctls (name, id, capability bits, axis ranges, key state), all of which carry their size
// and direction in their number, so FUSE forwards them to this server, and through read(), which
// returns struct input_event records. The pad has the layout of an Xbox controller as Linux's
// xpad driver reports it: eleven buttons, two sticks, two triggers and the d-pad as a hat.
// Usage: evdev_gamepad <file>
// mounts the pad on <file> (an existing regular file), prints "ready" and then reads commands, one
// a line, from standard input, answering each with "ok" or "error: ..." once its events are
// queued for every open handle of the file:
//   press <button> | release <button>   south east north west tl tr select start mode thumbl thumbr
//   axis <axis> <value>                 x y rx ry (-32768..32767), z rz (0..255), hat0x hat0y (-1..1)
// The end of standard input, SIGTERM or SIGINT unmounts the file and ends the server.
#define FUSE_USE_VERSION 35
#include <fuse_lowlevel.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <pthread.h>
#include <sys/time.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Button {
    const char* name;
    std::uint16_t code;
};

// In the order of their codes, as xpad reports them (BTN_NORTH is BTN_X, BTN_WEST is BTN_Y).
constexpr std::array<Button, 11> buttons = {{
    {"south", BTN_SOUTH},
    {"east", BTN_EAST},
    {"north", BTN_NORTH},
    {"west", BTN_WEST},
    {"tl", BTN_TL},
    {"tr", BTN_TR},
    {"select", BTN_SELECT},
    {"start", BTN_START},
    {"mode", BTN_MODE},
    {"thumbl", BTN_THUMBL},
    {"thumbr", BTN_THUMBR},
}};

struct Axis {
    const char* name;
    std::uint16_t code;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t fuzz;
    std::int32_t flat;
};

constexpr std::array<Axis, 8> axes = {{
    {"x", ABS_X, -32768, 32767, 16, 128},
    {"y", ABS_Y, -32768, 32767, 16, 128},
    {"z", ABS_Z, 0, 255, 0, 0},
    {"rx", ABS_RX, -32768, 32767, 16, 128},
    {"ry", ABS_RY, -32768, 32767, 16, 128},
    {"rz", ABS_RZ, 0, 255, 0, 0},
    {"hat0x", ABS_HAT0X, -1, 1, 0, 0},
    {"hat0y", ABS_HAT0Y, -1, 1, 0, 0},
}};

constexpr char pad_name[] = "Virtual Gamepad";
// pid.codes' vendor id with one of its test products: in no mapping database, so SDL maps the pad
// from its evdev buttons and axes, as it does for any controller it does not know.
constexpr input_id pad_id = {BUS_USB, 0x1209, 0x0001, 0x0110};
constexpr int evdev_version = 0x010001;

// What the kernel keeps for one evdev device: its state, and a queue of events for each open
// file handle (each reader sees every event from its open on).
struct Pad {
    std::mutex mutex;
    std::array<bool, KEY_CNT> pressed{};
    std::array<std::int32_t, ABS_CNT> value{};
    std::map<std::uint64_t, std::deque<input_event>> queues;
    std::uint64_t next_handle = 1;
};

Pad pad;

template <std::size_t Bytes> void set_bit(std::array<std::uint8_t, Bytes>& bits, unsigned bit)
{
    bits[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

template <std::size_t Bytes>
std::vector<std::uint8_t> bit_reply(const std::array<std::uint8_t, Bytes>& bits, std::size_t size)
{
    return {bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(std::min(size, Bytes))};
}

std::vector<std::uint8_t> event_type_bits(std::size_t size)
{
    std::array<std::uint8_t, EV_CNT / 8 + 1> bits{};
    for (unsigned type : {EV_SYN, EV_KEY, EV_ABS})
        set_bit(bits, type);
    return bit_reply(bits, size);
}

std::vector<std::uint8_t> key_bits(std::size_t size, bool only_pressed)
{
    std::array<std::uint8_t, KEY_CNT / 8> bits{};
    for (const Button& button : buttons)
        if (!only_pressed || pad.pressed[button.code]) set_bit(bits, button.code);
    return bit_reply(bits, size);
}

std::vector<std::uint8_t> axis_bits(std::size_t size)
{
    std::array<std::uint8_t, ABS_CNT / 8> bits{};
    for (const Axis& axis : axes)
        set_bit(bits, axis.code);
    return bit_reply(bits, size);
}

const Axis* axis_with_code(unsigned code)
{
    for (const Axis& axis : axes)
        if (axis.code == code) return &axis;
    return nullptr;
}

template <typename T> std::vector<std::uint8_t> bytes_of(const T& value, std::size_t size)
{
    const auto* begin = reinterpret_cast<const std::uint8_t*>(&value);
    return {begin, begin + std::min(size, sizeof value)};
}

// The answer to an evdev ioctl as the kernel's evdev driver gives it, or an errno.
std::optional<std::vector<std::uint8_t>> answer_ioctl(unsigned cmd, std::size_t out_size, int& error)
{
    error = ENOTTY;
    if (_IOC_TYPE(cmd) != 'E' || _IOC_DIR(cmd) != _IOC_READ) return std::nullopt;
    const unsigned number = _IOC_NR(cmd);
    if (cmd == EVIOCGVERSION) return bytes_of(evdev_version, out_size);
    if (cmd == EVIOCGID) return bytes_of(pad_id, out_size);
    if (number == _IOC_NR(EVIOCGNAME(0))) return bytes_of(pad_name, out_size);
    if (number == _IOC_NR(EVIOCGPHYS(0)) || number == _IOC_NR(EVIOCGUNIQ(0))) {
        error = ENOENT; // a device without a physical path or serial number
        return std::nullopt;
    }
    if (number == _IOC_NR(EVIOCGKEY(0))) return key_bits(out_size, true);
    if (number == _IOC_NR(EVIOCGPROP(0)) || number == _IOC_NR(EVIOCGLED(0)) ||
        number == _IOC_NR(EVIOCGSND(0)) || number == _IOC_NR(EVIOCGSW(0)))
        return std::vector<std::uint8_t>(out_size, 0);
    if (number >= _IOC_NR(EVIOCGBIT(0, 0)) && number < _IOC_NR(EVIOCGBIT(0, 0)) + EV_CNT) {
        switch (number - _IOC_NR(EVIOCGBIT(0, 0))) {
        case 0:
            return event_type_bits(out_size);
        case EV_KEY:
            return key_bits(out_size, false);
        case EV_ABS:
            return axis_bits(out_size);
        default:
            return std::vector<std::uint8_t>(out_size, 0);
        }
    }
    if (number >= _IOC_NR(EVIOCGABS(0)) && number < _IOC_NR(EVIOCGABS(0)) + ABS_CNT) {
        const unsigned code = number - _IOC_NR(EVIOCGABS(0));
        const Axis* axis = axis_with_code(code);
        if (axis == nullptr) {
            error = EINVAL;
            return std::nullopt;
        }
        const input_absinfo info{pad.value[code], axis->minimum, axis->maximum, axis->fuzz, axis->flat, 0};
        return bytes_of(info, out_size);
    }
    return std::nullopt;
}

void pad_getattr(fuse_req_t request, fuse_ino_t inode, fuse_file_info*)
{
    if (inode != FUSE_ROOT_ID) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    struct stat attributes {};
    attributes.st_ino = inode;
    attributes.st_mode = S_IFREG | 0666;
    attributes.st_nlink = 1;
    fuse_reply_attr(request, &attributes, 0.0);
}

void pad_open(fuse_req_t request, fuse_ino_t, fuse_file_info* info)
{
    std::lock_guard lock(pad.mutex);
    info->fh = pad.next_handle++;
    info->direct_io = 1; // every read reaches the server: no page cache between it and the game
    info->nonseekable = 1;
    pad.queues[info->fh];
    fuse_reply_open(request, info);
}

void pad_release(fuse_req_t request, fuse_ino_t, fuse_file_info* info)
{
    std::lock_guard lock(pad.mutex);
    pad.queues.erase(info->fh);
    fuse_reply_err(request, 0);
}

// Whole events only, as evdev reads; an empty queue answers EAGAIN at once, as evdev does for a
// reader in non-blocking mode (SDL's), so that the game's thread never waits here.
void pad_read(fuse_req_t request, fuse_ino_t, std::size_t size, off_t, fuse_file_info* info)
{
    std::lock_guard lock(pad.mutex);
    std::deque<input_event>& queue = pad.queues[info->fh];
    if (size < sizeof(input_event)) {
        fuse_reply_err(request, EINVAL);
        return;
    }
    if (queue.empty()) {
        fuse_reply_err(request, EAGAIN);
        return;
    }
    std::vector<input_event> events;
    while (!queue.empty() && (events.size() + 1) * sizeof(input_event) <= size) {
        events.push_back(queue.front());
        queue.pop_front();
    }
    fuse_reply_buf(request, reinterpret_cast<const char*>(events.data()),
                   events.size() * sizeof(input_event));
}

void pad_ioctl(fuse_req_t request, fuse_ino_t, unsigned cmd, void*, fuse_file_info*, unsigned flags,
               const void*, std::size_t, std::size_t out_size)
{
    if (flags & FUSE_IOCTL_COMPAT) {
        fuse_reply_err(request, ENOSYS);
        return;
    }
    std::lock_guard lock(pad.mutex);
    int error = 0;
    if (const auto answer = answer_ioctl(cmd, out_size, error))
        fuse_reply_ioctl(request, static_cast<int>(answer->size()), answer->data(), answer->size());
    else
        fuse_reply_err(request, error);
}

void queue_event(std::uint16_t type, std::uint16_t code, std::int32_t value)
{
    input_event event{};
    gettimeofday(&event.time, nullptr);
    event.type = type;
    event.code = code;
    event.value = value;
    for (auto& [handle, queue] : pad.queues)
        queue.push_back(event);
}

// Carries out one command line; returns an error message, or an empty string.
std::string run_command(const std::string& line)
{
    std::istringstream words(line);
    std::string verb, name;
    words >> verb >> name;
    std::lock_guard lock(pad.mutex);
    if (verb == "press" || verb == "release") {
        for (const Button& button : buttons) {
            if (name != button.name) continue;
            pad.pressed[button.code] = verb == "press";
            queue_event(EV_KEY, button.code, verb == "press" ? 1 : 0);
            queue_event(EV_SYN, SYN_REPORT, 0);
            return {};
        }
        return "no button named '" + name + "'";
    }
    if (verb == "axis") {
        std::int32_t value = 0;
        if (!(words >> value)) return "axis needs a value";
        for (const Axis& axis : axes) {
            if (name != axis.name) continue;
            if (value < axis.minimum || value > axis.maximum)
                return name + " goes from " + std::to_string(axis.minimum) + " to " +
                       std::to_string(axis.maximum);
            pad.value[axis.code] = value;
            queue_event(EV_ABS, axis.code, value);
            queue_event(EV_SYN, SYN_REPORT, 0);
            return {};
        }
        return "no axis named '" + name + "'";
    }
    return "unknown command '" + line + "'";
}

void read_commands(pthread_t server_thread)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string error = run_command(line);
        std::cout << (error.empty() ? "ok" : "error: " + error) << std::endl;
    }
    // Interrupts the server's wait for the kernel; its signal handler ends the session.
    pthread_kill(server_thread, SIGTERM);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    fuse_lowlevel_ops operations{};
    operations.getattr = pad_getattr;
    operations.open = pad_open;
    operations.release = pad_release;
    operations.read = pad_read;
    operations.ioctl = pad_ioctl;

    char program[] = "evdev_gamepad";
    char* arguments[] = {program};
    fuse_args args = FUSE_ARGS_INIT(1, arguments);
    fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
    if (session == nullptr) return 1;
    if (fuse_set_signal_handlers(session) != 0 || fuse_session_mount(session, argv[1]) != 0) {
        fuse_session_destroy(session);
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::thread commands(read_commands, pthread_self());
    commands.detach();
    const int status = fuse_session_loop(session);
    fuse_session_unmount(session);
    fuse_remove_signal_handlers(session);
    fuse_session_destroy(session);
    return status < 0 ? 1 : 0;
}
