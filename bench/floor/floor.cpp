// ekl-floor: the fastest correct client of the read this machine allows, the floor
// every other path is measured against. One TCP connection with TCP_NODELAY,
// COP_REQ, then data requests "35;N;" until the end marker or code 13; the lines go
// to standard output, one per line, as the server sends them. No threads, no
// status, no exceptions: a floor, not a product.
//
// What makes it fast: a reply is taken with one receive where its bytes are there
// (a small receive buffer keeps what belongs to the next block), and the wait for a
// reply first spins on a non-blocking receive for a bounded time before it blocks
// in poll, so the usual reply of a local server never pays a thread wake-up.
//
//   ekl-floor [--spin MICROSECONDS] PORT   the floor (default spin: DefaultSpinUs)
//   ekl-floor --plain PORT                 the client a user would write: blocking
//                                          recv, the length byte and then the body
//   ekl-floor --wire PORT                  the floor, printing instead of the lines
//                                          "replies=N reply_bytes=M": the journal's
//                                          wire bytes (data replies, length bytes
//                                          included)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Twice a local server's usual round trip here (about 25 us), short enough that a
// slow server costs little CPU before the client sleeps; 30, 100 and 300 us
// measured the same.
constexpr long DefaultSpinUs = 50;

bool plain = false;
bool wire = false;
long replies = 0, replyBytes = 0;
long spinNs = DefaultSpinUs * 1000;

// The receive buffer: bytes [head, tail) arrived and are not yet taken.
unsigned char inBuffer[512];
size_t head = 0, tail = 0;

long NowNs() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000L + t.tv_nsec;
}

bool WriteAll(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Plain: exactly n bytes with blocking receives.
bool ReadAll(int fd, unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// One receive of whatever is there into the buffer's free room: spins on a
// non-blocking receive for spinNs, then waits in poll.
bool Fill(int fd) {
    if (head == tail) head = tail = 0;
    if (head > 0 && tail + 256 > sizeof inBuffer) {
        std::memmove(inBuffer, inBuffer + head, tail - head);
        tail -= head;
        head = 0;
    }
    long until = -1;
    for (;;) {
        const ssize_t k = ::recv(fd, inBuffer + tail, sizeof inBuffer - tail, MSG_DONTWAIT);
        if (k > 0) {
            tail += static_cast<size_t>(k);
            return true;
        }
        if (k == 0) return false;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const long now = NowNs();
        if (until < 0) until = now + spinNs;
        if (now < until) continue;
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, -1) < 0 && errno != EINTR) return false;
    }
}

// One reply into reply (wire form).
bool ReceiveReply(int fd, unsigned char* reply) {
    if (plain) return ReadAll(fd, reply, 1) && reply[0] >= 5 && ReadAll(fd, reply + 1, reply[0]);
    while (tail - head < 1 || tail - head < inBuffer[head] + 1u)
        if (!Fill(fd)) return false;
    const size_t size = inBuffer[head] + 1u;
    std::memcpy(reply, inBuffer + head, size);
    head += size;
    return reply[0] >= 5;
}

// Sends request (wire form, length byte first) and reads one reply into reply
// (wire form); resends while the server answers a transient code. Returns the
// reply's error code, or -1 when the connection failed.
int Exchange(int fd, const unsigned char* request, unsigned char* reply) {
    for (;;) {
        if (!WriteAll(fd, request, request[0] + 1u)) return -1;
        if (!ReceiveReply(fd, reply)) return -1;
        ++replies;
        replyBytes += reply[0] + 1;
        const int code = reply[5];
        if (code != 10 && code != 17 && code != 21) return code;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    if (argc == 3 && std::strcmp(argv[1], "--plain") == 0) {
        plain = true;
        arg = 2;
    } else if (argc == 3 && std::strcmp(argv[1], "--wire") == 0) {
        wire = true;
        arg = 2;
    } else if (argc == 4 && std::strcmp(argv[1], "--spin") == 0) {
        spinNs = std::atol(argv[2]) * 1000;
        arg = 3;
    } else if (argc != 2) {
        std::fprintf(stderr, "usage: ekl-floor [--plain | --wire | --spin MICROSECONDS] PORT\n");
        return 2;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[arg])));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        std::perror("ekl-floor: connect");
        return 3;
    }

    unsigned char request[256] = {5, 5, 1, 0, 1, 0};
    unsigned char reply[256];
    if (Exchange(fd, request, reply) != 0) {
        std::fprintf(stderr, "ekl-floor: COP_REQ failed\n");
        return 1;
    }

    replies = replyBytes = 0;  // the journal's replies only
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    for (long index = 1;; ++index) {
        const int n = std::snprintf(reinterpret_cast<char*>(request + 6), 250, "35;%ld;", index);
        request[0] = static_cast<unsigned char>(5 + n);
        request[2] = 4;
        const int code = Exchange(fd, request, reply);
        if (code == 13) break;
        if (code != 0) {
            std::fprintf(stderr, "ekl-floor: request %ld failed (%d)\n", index, code);
            return 1;
        }
        // Payload: two fields to drop, then up to four lines; "00" ends the EKL.
        const char* p = reinterpret_cast<const char*>(reply + 6);
        const char* end = reinterpret_cast<const char*>(reply + 1 + reply[0]);
        bool last = false;
        for (int field = 1; field <= 6; ++field) {
            const char* semi = static_cast<const char*>(std::memchr(p, ';', static_cast<size_t>(end - p)));
            const char* stop = semi ? semi : p;  // a missing field is an empty line
            if (field > 2) {
                if (stop - p >= 2 && p[0] == '0' && p[1] == '0') {
                    last = true;
                    break;
                }
                if (!wire) {
                    std::fwrite(p, 1, static_cast<size_t>(stop - p), stdout);
                    std::fputc('\n', stdout);
                }
            }
            if (semi) p = semi + 1;
        }
        if (last) break;
    }
    ::close(fd);
    if (wire) std::printf("replies=%ld reply_bytes=%ld\n", replies, replyBytes);
    return std::fflush(stdout) == 0 ? 0 : 5;
}
