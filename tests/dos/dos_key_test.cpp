// SPDX-License-Identifier: MIT
// One key without echo: from a pipe, and from a terminal that is left as it was found, also
// when a signal ends the program while it waits, and that is in key mode again after a stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "dos/dos.h"
#include "support/test_support.h"

namespace {

// Runs dos_read_key in a child whose standard input is the given descriptor; the child's exit
// code is the key + 1 (0 for -1).
pid_t start_key_reader(int input, int other_to_close, bool own_terminal) {
    return test::start_child([=] {
        for (int s : {SIGPIPE, SIGUSR1, SIGALRM}) signal(s, SIG_DFL);  // as a fresh process
        if (own_terminal) {
            setsid();
            ioctl(input, TIOCSCTTY, 0);
        }
        dup2(input, STDIN_FILENO);
        if (other_to_close >= 0) close(other_to_close);
        int key = dos_read_key();
        dos_restore_terminal();
        return key + 1;
    });
}

TEST(DosKey, FromAPipe) {
    for (const std::string& input : {std::string("y"), std::string("N\n"), std::string()}) {
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        pid_t pid = start_key_reader(pipe_ends[0], pipe_ends[1], false);
        close(pipe_ends[0]);
        ASSERT_EQ(write(pipe_ends[1], input.data(), input.size()),
                  static_cast<ssize_t>(input.size()));
        close(pipe_ends[1]);
        EXPECT_EQ(test::wait_for_child(pid), input.empty() ? 0 : input[0] + 1) << input;
    }
}

bool echo_is_off(int terminal) {
    termios now{};
    return tcgetattr(terminal, &now) == 0 && (now.c_lflag & ECHO) == 0;
}

// Waits (up to ten seconds) until the child has put the terminal into raw mode.
bool wait_for_raw_mode(int terminal) {
    for (int i = 0; i < 10000; ++i) {
        if (echo_is_off(terminal)) return true;
        usleep(1000);
    }
    return false;
}

std::string drain(int master) {
    std::string all;
    int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    char buffer[256];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        all.append(buffer, static_cast<std::size_t>(n));
    return all;
}

struct terminal_pair {
    int master = -1;
    int slave = -1;
    termios before{};
    terminal_pair() {
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(tcgetattr(slave, &before), 0);
        EXPECT_NE(before.c_lflag & ECHO, 0u);
    }
    ~terminal_pair() {
        close(master);
        close(slave);
    }
    void expect_as_before(const std::string& after_what) const {
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << "terminal left changed after " << after_what;
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]) << after_what;
    }
};

TEST(DosKey, FromATerminalWithoutEchoAndRestored) {
    for (const char* key : {"y", "\x03"}) {  // a key, and Ctrl-C while waiting
        terminal_pair terminal;
        pid_t pid = start_key_reader(terminal.slave, terminal.master, true);
        ASSERT_TRUE(wait_for_raw_mode(terminal.slave));
        ASSERT_EQ(write(terminal.master, key, 1), 1);
        int code = test::wait_for_child(pid);  // 128 + the signal that ended it
        if (key[0] == 'y') {
            EXPECT_EQ(code, 'y' + 1);
            EXPECT_EQ(drain(terminal.master).find('y'), std::string::npos);  // not echoed
        } else {
            EXPECT_EQ(code, 128 + SIGINT);
        }
        terminal.expect_as_before("key " + std::to_string(key[0]));
    }
}

// Every signal that ends the program while it waits gives the terminal back first, and still
// ends it as that signal.
TEST(DosKey, AnyEndingSignalRestoresTheTerminal) {
    for (int s : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGRTMIN + 2}) {
        terminal_pair terminal;
        pid_t pid = start_key_reader(terminal.slave, terminal.master, true);
        ASSERT_TRUE(wait_for_raw_mode(terminal.slave));
        kill(pid, s);
        EXPECT_EQ(test::wait_for_child(pid), 128 + s);  // ended by that signal
        terminal.expect_as_before("signal " + std::to_string(s));
    }
}

// Stopped while it waits, the program finds the terminal in whatever mode the shell left it
// (echo and whole lines); continued, it waits for its one key without echo again.
TEST(DosKey, KeyModeAgainAfterAStop) {
    for (int stop : {SIGTSTP, SIGSTOP}) {
        terminal_pair terminal;
        pid_t pid = start_key_reader(terminal.slave, terminal.master, true);
        ASSERT_TRUE(wait_for_raw_mode(terminal.slave));
        kill(pid, stop);
        if (stop == SIGSTOP) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
            EXPECT_TRUE(WIFSTOPPED(status));
        } else {  // not stopped here (no shell), but the handler runs
            usleep(20000);
        }
        ASSERT_EQ(tcsetattr(terminal.slave, TCSANOW, &terminal.before), 0);  // the shell's mode
        kill(pid, SIGCONT);
        ASSERT_TRUE(wait_for_raw_mode(terminal.slave)) << "no key mode after signal " << stop;
        termios now{};
        ASSERT_EQ(tcgetattr(terminal.slave, &now), 0);
        EXPECT_EQ(now.c_lflag & ICANON, 0u);
        ASSERT_EQ(write(terminal.master, "n", 1), 1);
        EXPECT_EQ(test::wait_for_child(pid), 'n' + 1);
        terminal.expect_as_before("the key after signal " + std::to_string(stop));
    }
}

}  // namespace
