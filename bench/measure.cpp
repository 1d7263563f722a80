// SPDX-License-Identifier: MIT
// Runs commands side by side in rounds and prints what each run cost: in every round each
// command of the plan runs once, the first command of the round one further each round and
// every other round in the reverse order, so that all of them meet the same machine load, each
// of two neighbours runs as often right after the other as right before it (what ran just
// before a command can slow it), and a ratio can be taken within a round.
//
//   hostdisk_measure ROUNDS PLAN
//
// PLAN has one command a line, its fields separated by tabs:
//   NAME  PREPARE  [VAR=VALUE ...]  PROGRAM  [ARGUMENT ...]
// PREPARE is a shell command run (untimed) before every run of the command, or empty. The
// program runs without a shell, with the assignments added to the environment, standard
// input and output from and to /dev/null. Each run prints one line:
//   ROUND  NAME  WALL-SECONDS  CPU-SECONDS  MAX-RSS-KB  MINOR-PAGE-FAULTS
// (CPU: user + system time of the process and the children it waited for, from wait4.)
// A run that does not exit with 0 stops everything with exit code 1. The maximum resident set
// size that wait4 reports is at least the spawning process's own, so the runner keeps its own
// small (the C++ runtime linked in statically, no streams): about 1.6 MB.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct command {
    std::string name;
    std::string prepare;
    std::vector<std::string> environment;  // the process's own, the assignments replacing
    std::vector<std::string> arguments;
};

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool read_plan(const char* path, std::vector<command>& plan) {
    std::FILE* in = std::fopen(path, "r");
    if (in == nullptr) return false;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t length = 0;
    while ((length = getline(&buffer, &capacity, in)) > 0) {
        std::string line(buffer, static_cast<std::size_t>(length));
        if (line.back() == '\n') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> fields = split_tabs(line);
        if (fields.size() < 3) break;
        command c{fields[0], fields[1], {}, {}};
        for (char** e = environ; *e != nullptr; ++e) c.environment.emplace_back(*e);
        std::size_t i = 2;
        for (; i < fields.size() && fields[i].find('=') != std::string::npos &&
               fields[i].find('/') > fields[i].find('=');
             ++i) {
            std::string name = fields[i].substr(0, fields[i].find('=') + 1);
            std::erase_if(c.environment,
                          [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            c.environment.push_back(fields[i]);
        }
        c.arguments.assign(fields.begin() + static_cast<std::ptrdiff_t>(i), fields.end());
        if (c.arguments.empty()) break;
        plan.push_back(std::move(c));
    }
    std::free(buffer);
    std::fclose(in);
    return length < 0 && !plan.empty();
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs the command once; false when it could not start or did not exit with 0.
bool run(command& c, double& wall, rusage& usage) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = pointers(c.arguments);
    std::vector<char*> envp = pointers(c.environment);
    double start = now();
    pid_t pid = 0;
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(error));
        return false;
    }
    int status = 0;
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    wall = now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<command> plan;
    if (argc != 3 || std::atoi(argv[1]) < 1 || !read_plan(argv[2], plan)) {
        std::fputs(
            "usage: hostdisk_measure ROUNDS PLAN (one command a line: NAME <tab> "
            "PREPARE <tab> [VAR=VALUE <tab>]... PROGRAM [<tab> ARGUMENT]...)\n",
            stderr);
        return 2;
    }
    int rounds = std::atoi(argv[1]);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < plan.size(); ++k) {
            std::size_t step = round % 2 == 0 ? k : plan.size() - 1 - k;
            command& c = plan[(step + static_cast<std::size_t>(round)) % plan.size()];
            if (!c.prepare.empty() && std::system(c.prepare.c_str()) != 0) {
                std::fprintf(stderr, "the preparation of %s failed: %s\n", c.name.c_str(),
                             c.prepare.c_str());
                return 1;
            }
            double wall = 0;
            rusage usage{};
            if (!run(c, wall, usage)) {
                std::fprintf(stderr, "%s failed in round %d\n", c.name.c_str(), round + 1);
                return 1;
            }
            std::printf("%d\t%s\t%.6f\t%.6f\t%ld\t%ld\n", round + 1, c.name.c_str(), wall,
                        seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss,
                        usage.ru_minflt);
        }
    }
    return 0;
}
