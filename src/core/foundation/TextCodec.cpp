/*
 * Converts text between QString and GBK bytes through iconv. convert runs the conversion in
 * fixed-size chunks and replaces each input unit it cannot convert, and toGbk and fromGbk choose
 * the direction, the replacement and the width of a unit.
 */
#include "TextCodec.h"

#include <QList>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// badWidth is how many input bytes one bad unit spans: 4 for UTF-32, 1 for GBK. Empty input, or a
// conversion iconv cannot open, gives empty output.
QByteArray convert(const char *to, const char *from, const QByteArray &in, const QByteArray &bad,
                   int badWidth)
{
    QByteArray out;
    if (in.isEmpty())
        return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    out.reserve(in.size() * 2 + 8);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char buf[256];
    while (srcLeft > 0) {
        char *dst = buf;
        size_t dstLeft = sizeof buf;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Whatever was converted before an error is kept.
        out.append(buf, static_cast<int>(sizeof buf - dstLeft));
        if (rc == static_cast<size_t>(-1)) {
            // E2BIG only means the 256-byte buffer is full; the loop resumes where iconv stopped.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: replace one unit of input and go on.
            out.append(bad);
            size_t skip = std::min<size_t>(static_cast<size_t>(badWidth), srcLeft);
            src += skip;
            srcLeft -= skip;
        }
    }
    // Resets the conversion state before the descriptor is closed.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv_close(cd);
    return out;
}

} // namespace

namespace TextCodec {

QByteArray toGbk(const QString &text)
{
    // UTF-32 input so that one bad unit is always one character.
    QByteArray utf32;
    utf32.reserve(text.size() * 4);
    for (char32_t c : text.toUcs4()) {
        char b[4];
        // Each code point is copied in the machine's byte order and read by the conversion as
        // UTF-32LE.
        memcpy(b, &c, 4);
        utf32.append(b, 4);
    }
    return convert("GBK", "UTF-32LE", utf32, QByteArray("?"), 4);
}

QString fromGbk(const QByteArray &bytes)
{
    // Each invalid byte becomes one replacement character, and conversion resumes at the next
    // byte.
    QByteArray utf8 = convert("UTF-8", "GBK", bytes, QByteArray("\xEF\xBF\xBD"), 1);
    return QString::fromUtf8(utf8);
}

} // namespace TextCodec
