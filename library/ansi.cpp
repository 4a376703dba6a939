#include "library/ansi.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

// One converter per direction, opened on first use and kept for the whole run.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }

    // Converts in; calls onInvalid(out, in, left) for a sequence the target lacks, which
    // appends its replacement and returns how many input bytes it consumed.
    template <typename OnInvalid>
    std::string Run(std::string_view in, OnInvalid onInvalid)
    {
        std::string out;
        out.reserve(in.size() * 2);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[512];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                size_t used = onInvalid(out, src, srcLeft);
                src += used;
                srcLeft -= used;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t cd_;
};

size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

} // namespace

std::string ToAnsi(std::string_view utf8)
{
    static Converter converter("WINDOWS-1252", "UTF-8");
    return converter.Run(utf8, [](std::string& out, const char* src, size_t left) {
        // One '?' for the character; a broken sequence gives up only its own bytes.
        out += '?';
        size_t n = Utf8SequenceLength(static_cast<unsigned char>(*src));
        size_t used = 1;
        while (used < n && used < left && (static_cast<unsigned char>(src[used]) & 0xC0) == 0x80) ++used;
        return used;
    });
}

std::string FromAnsi(std::string_view ansi)
{
    static Converter converter("UTF-8", "WINDOWS-1252");
    return converter.Run(ansi, [](std::string& out, const char* src, size_t) {
        // 0x81, 0x8D, 0x8F, 0x90, 0x9D: the C1 control characters of the same number.
        unsigned char b = static_cast<unsigned char>(*src);
        out += static_cast<char>(0xC0 | (b >> 6));
        out += static_cast<char>(0x80 | (b & 0x3F));
        return size_t(1);
    });
}

int CharCount(std::string_view utf8)
{
    int n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string PadLeft(std::string_view utf8, int n)
{
    int count = CharCount(utf8);
    std::string out;
    if (count < n) out.assign(n - count, ' ');
    out += utf8;
    return out;
}

std::string LeftChars(std::string_view utf8, int n)
{
    size_t i = 0;
    for (int chars = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
    }
    return std::string(utf8.substr(0, i));
}
