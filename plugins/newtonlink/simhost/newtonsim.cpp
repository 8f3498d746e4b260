// newtonsim: the simulated handheld as a program. It dials the desktop's
// listening TCP port on this machine, or opens a serial line and announces
// itself with a connection request, then answers requests until the desktop
// says goodbye or the line closes, and can write its state to a file.
//
// usage: newtonsim (--tcp PORT | --serial PATH) [--options TEXT] [--state FILE] [--wait SECONDS]
//   --options  the simulator's options (FORMAT.md): name=...;fail=CMD:CODE;info=FIELD:VALUE
//   --wait     how long to keep dialling, and to wait for a request (default 30)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "plugins/newtonlink/dil2/protocol/wire.h"
#include "plugins/newtonlink/dil2/sim/device.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: newtonsim (--tcp PORT | --serial PATH) [--options TEXT] [--state FILE] [--wait SECONDS]\n");
    return 2;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

int Dial(int port, int waitSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    for (;;) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_port = htons(uint16_t(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
            int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            return fd;
        }
        close(fd);
        if (std::chrono::steady_clock::now() >= until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int OpenLine(const char* path) {
    int fd = open(path, O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    // The desktop sees a device when its connection request arrives.
    const std::vector<uint8_t> request = dil2::wire::PayloadWriter().Message("rqst");
    if (!WriteAll(fd, request.data(), request.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    int port = -1, waitSeconds = 30;
    const char* line = nullptr;
    const char* stateFile = nullptr;
    std::string options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        if (a == "--tcp")
            port = std::atoi(argv[++i]);
        else if (a == "--serial")
            line = argv[++i];
        else if (a == "--options")
            options = argv[++i];
        else if (a == "--state")
            stateFile = argv[++i];
        else if (a == "--wait")
            waitSeconds = std::atoi(argv[++i]);
        else
            return Usage();
    }
    if ((port < 0) == (line == nullptr) || port > 65535) return Usage();
    dil2::sim::Device device;
    std::string why;
    if (!device.Configure(options, &why)) {
        std::fprintf(stderr, "newtonsim: %s\n", why.c_str());
        return 2;
    }
    const int fd = line ? OpenLine(line) : Dial(port, waitSeconds);
    if (fd < 0) {
        std::fprintf(stderr, "newtonsim: cannot reach the desktop: %s\n", std::strerror(errno));
        return 1;
    }
    // Answers until goodbye, hang-up, or a quiet spell as long as --wait.
    uint8_t buffer[65536];
    int status = 0;
    while (!device.Closed()) {
        pollfd p = {fd, POLLIN, 0};
        const int n = poll(&p, 1, waitSeconds * 1000);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fprintf(stderr, "newtonsim: no request for %d seconds\n", waitSeconds);
            status = 1;
            break;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        device.Feed(buffer, size_t(got));
        const std::vector<uint8_t> out = device.TakeOutput();
        if (!WriteAll(fd, out.data(), out.size())) break;
    }
    close(fd);
    if (stateFile) {
        FILE* f = std::fopen(stateFile, "w");
        if (f) {
            std::fputs(device.Describe().c_str(), f);
            std::fclose(f);
        }
    }
    return status;
}
