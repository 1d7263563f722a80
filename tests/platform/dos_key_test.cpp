// One key without echo: from a pipe, and from a terminal that is left as it was found, also
// when Ctrl-C ends the program while it waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/dos.h"

namespace {

// Runs dos_read_key in a child whose standard input is the given descriptor; the child's exit
// code is the key + 1 (0 for -1).
pid_t start_key_reader(int input, int other_to_close, bool own_terminal) {
    pid_t pid = fork();
    if (pid == 0) {
        if (own_terminal) {
            setsid();
            ioctl(input, TIOCSCTTY, 0);
        }
        dup2(input, STDIN_FILENO);
        if (other_to_close >= 0) close(other_to_close);
        int key = dos_read_key();
        dos_restore_terminal();
        _exit(key + 1);
    }
    return pid;
}

int exit_status(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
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
        int status = exit_status(pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), input.empty() ? 0 : input[0] + 1) << input;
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

TEST(DosKey, FromATerminalWithoutEchoAndRestored) {
    for (const char* key : {"y", "\x03"}) {  // a key, and Ctrl-C while waiting
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios before{};
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        ASSERT_NE(before.c_lflag & ECHO, 0u);
        pid_t pid = start_key_reader(slave, master, true);
        ASSERT_TRUE(wait_for_raw_mode(slave));
        ASSERT_EQ(write(master, key, 1), 1);
        int status = exit_status(pid);
        if (key[0] == 'y') {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 'y' + 1);
            EXPECT_EQ(drain(master).find('y'), std::string::npos);  // not echoed
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGINT);
        }
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << "terminal left changed after " << int(key[0]);
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
        close(master);
        close(slave);
    }
}

}  // namespace
