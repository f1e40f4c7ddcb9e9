// A C++ program using the installed library through find_package(qbcall).
#include <iostream>
#include <qbcall/qbcall.hpp>

int main() {
    qbcall::Session s;
    s.call("QPRINT", {s.string("Hello from C++"), s.integer(1), s.integer(1)});
    std::cout << "screen: " << s.screen_text().substr(0, 14) << "\n";
    // Made without values: CRC returns its result in these two, one byte in each, and they are
    // joined below as high * 256 + low.
    const auto high = s.integer(), low = s.integer();
    s.call("CRC", {s.string("123456789"), high, low});
    std::cout << "crc: " << std::hex << std::uppercase << (s.get_integer(high) * 256 + s.get_integer(low))
              << "\n";
    // The try is inside the loop, so an error from the first routine is printed and the second is
    // still called.
    for (const char* routine : {"CRC", "GETCRT"}) {
        try {
            s.call(routine, {high, low});
        } catch (const qbcall::Error& e) {
            std::cout << "error " << e.status() << ": " << e.what() << "\n";
        }
    }
}
