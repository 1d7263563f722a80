// SPDX-License-Identifier: MIT
// One key without echo, and the terminal that this leaves as it found it.
//
// On a terminal the key is read in raw mode without echo; the mode is restored as soon as the
// key has come. A signal that ends the program while it waits (Ctrl-C, a hang-up, kill, an
// alarm, any other that can be caught and is not ignored) restores the terminal first and is
// then raised again with its default action. A stop (Ctrl-Z) gives the terminal back as it
// was for the time of the stop; when the program continues, raw mode is entered again.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "console/console.h"
#include "dos/dos.h"

namespace {

// Every signal whose default action ends the process and that a handler can catch.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
// A stop from the terminal, and the continuation after any stop.
constexpr int stop_signal = SIGTSTP;
constexpr int continue_signal = SIGCONT;

termios saved_terminal{};
termios key_mode{};
volatile sig_atomic_t terminal_changed = 0;

struct installed_handler {
    int signal_number;
    struct sigaction previous;
};
std::vector<installed_handler> installed;

void give_terminal_back() {
    if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
}

void enter_key_mode() {
    if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &key_mode);
}

extern "C" void restore_and_reraise(int signal_number) {
    give_terminal_back();
    terminal_changed = 0;
    signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered with the default action once this handler returns
}

extern "C" void stop_with_terminal_restored(int signal_number) {
    int saved_errno = errno;
    give_terminal_back();
    // Stop now, with the default action (a process group without a shell is not stopped),
    // then carry on waiting for the key in raw mode.
    struct sigaction own {};
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(signal_number, &stop, &own);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
    sigaction(signal_number, &own, nullptr);
    enter_key_mode();
    errno = saved_errno;
}

extern "C" void continued(int) {
    int saved_errno = errno;
    enter_key_mode();  // whoever had the terminal during the stop may have changed its mode
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return;  // an ignored signal stays ignored
    sigaction(signal_number, &action, nullptr);
    installed.push_back({signal_number, previous});
}

void install_handlers() {
    for (int s : ending_signals) install(s, restore_and_reraise);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s, restore_and_reraise);
    install(stop_signal, stop_with_terminal_restored);
    install(continue_signal, continued);
}

void remove_handlers() {
    for (const installed_handler& h : installed) sigaction(h.signal_number, &h.previous, nullptr);
    installed.clear();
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
    terminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    terminal.c_cc[VMIN] = 1;
    terminal.c_cc[VTIME] = 0;
    key_mode = terminal;
    terminal_changed = 1;
    install_handlers();
    enter_key_mode();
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
