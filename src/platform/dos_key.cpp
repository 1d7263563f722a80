// One key without echo, and the terminal that this leaves as it found it.
//
// On a terminal the key is read in raw mode without echo; the mode is restored as soon as the
// key has come. A signal that ends the program while it waits (Ctrl-C, a hang-up, kill)
// restores the terminal first and is then raised again with its default action.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/dos.h"

namespace {

constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int signal_count = sizeof ending_signals / sizeof ending_signals[0];

termios saved_terminal{};
volatile sig_atomic_t terminal_changed = 0;
struct sigaction previous_actions[signal_count];
bool handlers_installed = false;

extern "C" void restore_and_reraise(int signal_number) {
    if (terminal_changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
        terminal_changed = 0;
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered with the default action once this handler returns
}

void install_handlers() {
    for (int i = 0; i < signal_count; ++i) {
        struct sigaction action {};
        action.sa_handler = restore_and_reraise;
        sigemptyset(&action.sa_mask);
        sigaction(ending_signals[i], nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler != SIG_IGN)  // an ignored signal stays ignored
            sigaction(ending_signals[i], &action, nullptr);
    }
    handlers_installed = true;
}

void remove_handlers() {
    if (!handlers_installed) return;
    for (int i = 0; i < signal_count; ++i)
        sigaction(ending_signals[i], &previous_actions[i], nullptr);
    handlers_installed = false;
}

int read_one_byte() {
    unsigned char byte = 0;
    ssize_t count;
    do {
        count = read(STDIN_FILENO, &byte, 1);
    } while (count < 0 && errno == EINTR);
    return count == 1 ? byte : -1;
}

}  // namespace

int dos_read_key() {
    console_flush();  // the question must be on the screen
    termios terminal{};
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &terminal) != 0) return read_one_byte();
    saved_terminal = terminal;
    install_handlers();
    terminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    terminal.c_cc[VMIN] = 1;
    terminal.c_cc[VTIME] = 0;
    terminal_changed = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal);
    int key = read_one_byte();
    dos_restore_terminal();
    return key;
}

void dos_restore_terminal() {
    if (terminal_changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
        terminal_changed = 0;
    }
    remove_handlers();
}
