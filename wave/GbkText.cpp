#include "wave/GbkText.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace gbktext {
namespace {

// One iconv conversion descriptor for the length of a call.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert between GBK and UTF-8");
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts in; on a sequence it cannot convert calls onBad(out, in, left),
    // which must step past it.
    template <typename OnBad>
    QByteArray run(const char *in, size_t inLeft, OnBad onBad)
    {
        QByteArray out;
        char buffer[512];
        while (inLeft > 0) {
            char *dst = buffer;
            size_t dstLeft = sizeof buffer;
            char *src = const_cast<char *>(in);
            const size_t r = iconv(m_cd, &src, &inLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            in = src;
            if (r == static_cast<size_t>(-1) && errno != E2BIG)
                onBad(out, in, inLeft); // EILSEQ, or EINVAL: cut off at the end
        }
        return out;
    }

private:
    iconv_t m_cd;
};

} // namespace

QByteArray toGbk(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    Converter cv("GBK", "UTF-8");
    return cv.run(utf8.constData(), size_t(utf8.size()),
                  [](QByteArray &out, const char *&in, size_t &left) {
                      // Step over the whole UTF-8 sequence of the character.
                      size_t n = 1;
                      while (n < left && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80)
                          ++n;
                      out.append('?');
                      in += n;
                      left -= n;
                  });
}

QString fromGbk(QByteArrayView bytes)
{
    Converter cv("UTF-8", "GBK");
    const QByteArray utf8 =
        cv.run(bytes.data(), size_t(bytes.size()),
               [](QByteArray &out, const char *&in, size_t &left) {
                   out.append("\xEF\xBF\xBD"); // U+FFFD
                   ++in;
                   --left;
               });
    return QString::fromUtf8(utf8);
}

QString fromGbkOrUtf8(QByteArrayView bytes)
{
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return fromGbk(bytes);
}

} // namespace gbktext
