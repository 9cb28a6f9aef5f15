// ekl-floor.exe: the floor of the Windows build, for `make bench-windows`: the
// simplest fast Winsock client of the read. One connection with TCP_NODELAY,
// blocking calls, COP_REQ, then data requests "35;N;" until the end marker or
// code 13, the lines to standard output. A reply is taken with one recv where
// its bytes are there (a small receive buffer keeps what belongs to the next
// block). The lines go out in 64 KiB writes, ending in LF as ekl.exe's. No
// threads, no status, no cancel: a floor, not a product.
//
//   ekl-floor.exe PORT
#include <winsock2.h>
#include <ws2tcpip.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

unsigned char inBuffer[512];
size_t head = 0, tail = 0;

bool WriteAll(SOCKET s, const unsigned char* p, int n) {
    while (n > 0) {
        const int k = ::send(s, reinterpret_cast<const char*>(p), n, 0);
        if (k <= 0) return false;
        p += k;
        n -= k;
    }
    return true;
}

bool Fill(SOCKET s) {
    if (head == tail) head = tail = 0;
    if (head > 0 && tail + 256 > sizeof inBuffer) {
        std::memmove(inBuffer, inBuffer + head, tail - head);
        tail -= head;
        head = 0;
    }
    const int k = ::recv(s, reinterpret_cast<char*>(inBuffer + tail), static_cast<int>(sizeof inBuffer - tail), 0);
    if (k <= 0) return false;
    tail += static_cast<size_t>(k);
    return true;
}

int Exchange(SOCKET s, const unsigned char* request, unsigned char* reply) {
    for (;;) {
        if (!WriteAll(s, request, request[0] + 1)) return -1;
        while (tail - head < 1 || tail - head < inBuffer[head] + 1u)
            if (!Fill(s)) return -1;
        const size_t size = inBuffer[head] + 1u;
        std::memcpy(reply, inBuffer + head, size);
        head += size;
        if (reply[0] < 5) return -1;
        const int code = reply[5];
        if (code != 10 && code != 17 && code != 21) return code;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ekl-floor PORT\n");
        return 2;
    }
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 3;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const BOOL on = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<u_short>(std::atoi(argv[1])));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        std::fprintf(stderr, "ekl-floor: connect failed (%d)\n", ::WSAGetLastError());
        return 3;
    }
    unsigned char request[256] = {5, 5, 1, 0, 1, 0};
    unsigned char reply[256];
    if (Exchange(s, request, reply) != 0) {
        std::fprintf(stderr, "ekl-floor: COP_REQ failed\n");
        return 1;
    }
    // Binary, as ekl.exe writes: in text mode the C runtime writes each line
    // with a call of its own, and the floor would be timing its output.
    _setmode(_fileno(stdout), _O_BINARY);
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    for (long index = 1;; ++index) {
        const int n = std::snprintf(reinterpret_cast<char*>(request + 6), 250, "35;%ld;", index);
        request[0] = static_cast<unsigned char>(5 + n);
        request[2] = 4;
        const int code = Exchange(s, request, reply);
        if (code == 13) break;
        if (code != 0) {
            std::fprintf(stderr, "ekl-floor: request %ld failed (%d)\n", index, code);
            return 1;
        }
        const char* p = reinterpret_cast<const char*>(reply + 6);
        const char* end = reinterpret_cast<const char*>(reply + 1 + reply[0]);
        bool last = false;
        for (int field = 1; field <= 6; ++field) {
            const char* semi = static_cast<const char*>(std::memchr(p, ';', static_cast<size_t>(end - p)));
            const char* stop = semi ? semi : p;
            if (field > 2) {
                if (stop - p >= 2 && p[0] == '0' && p[1] == '0') {
                    last = true;
                    break;
                }
                std::fwrite(p, 1, static_cast<size_t>(stop - p), stdout);
                std::fputc('\n', stdout);
            }
            if (semi) p = semi + 1;
        }
        if (last) break;
    }
    ::closesocket(s);
    ::WSACleanup();
    return std::fflush(stdout) == 0 ? 0 : 5;
}
