#include "core/ByteFind.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <string.h>

namespace {

// findBytes against memmem: random haystacks over a small alphabet (so that first and last
// bytes match often without the rest), needles from 1 to 40 bytes cut out of the haystack or
// made up, found at every offset around the 32-byte blocks and at the very end.
TEST(ByteFind, SameAsMemmem) {
    QRandomGenerator random(7);
    int found = 0;
    for (int round = 0; round < 4000; ++round) {
        const int size = int(random.bounded(200));
        QByteArray hay(size, '\0');
        const char alphabet[] = "aab\0\xFF";
        for (char& c : hay)
            c = alphabet[random.bounded(5)];
        const int m = 1 + int(random.bounded(40));
        QByteArray needle(m, '\0');
        if (size >= m && random.bounded(2) == 0) {
            needle = hay.mid(int(random.bounded(size - m + 1)), m);
        } else {
            for (char& c : needle)
                c = alphabet[random.bounded(5)];
        }
        for (int from = 0; from <= std::min(size, 40); from += 7) {
            const char* expected = static_cast<const char*>(
                ::memmem(hay.constData() + from, size_t(size - from), needle.constData(), size_t(m)));
            const char* got = quorvex::findBytes(hay.constData() + from, size_t(size - from), needle.constData(), size_t(m));
            ASSERT_EQ(got, expected) << "round " << round << " size " << size << " needle " << m << " from " << from;
            found += expected != nullptr;
        }
    }
    EXPECT_GT(found, 2000);
    const char hay[] = "abc";
    EXPECT_EQ(quorvex::findBytes(hay, 3, "", 0), hay); // an empty needle is found at once, as memmem says
}

} // namespace
