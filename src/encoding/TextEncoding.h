#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace quorvex::encoding {

enum class EncodingKind { Ansi, Utf8, Utf8NoBom, Utf7, Utf16LE, Utf16BE };

// One of the six encodings files are read and written with. The instances are shared and hold
// no mutable state, so any thread may use them at any time.
class TextEncoding {
public:
    virtual ~TextEncoding() = default;
    TextEncoding(const TextEncoding&) = delete;
    TextEncoding& operator=(const TextEncoding&) = delete;

    EncodingKind kind() const { return m_kind; }

    // The byte-order mark written in front of a file in this encoding (may be empty).
    virtual QByteArray GetPreamble() const = 0;

    // Bytes to text. Only the strict UTF-8 encodings fail (nullopt) - on any invalid or cut-off
    // sequence; an empty input always gives an empty text. A byte-order mark inside the bytes is
    // decoded as U+FEFF like any other character.
    virtual std::optional<QString> decode(QByteArrayView bytes) const = 0;

    // Text to bytes, without a preamble. Characters the encoding cannot hold become "?".
    virtual QByteArray encode(QStringView text) const = 0;

    // True when every character takes exactly one byte (the ANSI code pages).
    virtual bool isSingleByte() const { return false; }

    static const TextEncoding& ansi();
    static const TextEncoding& utf8();
    static const TextEncoding& utf8NoBom();
    static const TextEncoding& utf7();
    static const TextEncoding& utf16LE();
    static const TextEncoding& utf16BE();
    static const TextEncoding& forKind(EncodingKind kind);

protected:
    explicit TextEncoding(EncodingKind kind) : m_kind(kind) {}

private:
    EncodingKind m_kind;
};

// The system's 8-bit code page (see platform/AnsiCodePage.h). Decoding never fails.
class AnsiEncoding final : public TextEncoding {
public:
    AnsiEncoding() : TextEncoding(EncodingKind::Ansi) {}
    QByteArray GetPreamble() const override { return {}; }
    std::optional<QString> decode(QByteArrayView bytes) const override;
    QByteArray encode(QStringView text) const override;
    bool isSingleByte() const override;
};

// UTF-8 with the EF BB BF mark and strict decoding.
class Utf8Encoding : public TextEncoding {
public:
    Utf8Encoding() : Utf8Encoding(EncodingKind::Utf8) {}
    QByteArray GetPreamble() const override;
    std::optional<QString> decode(QByteArrayView bytes) const override;
    QByteArray encode(QStringView text) const override;

protected:
    explicit Utf8Encoding(EncodingKind kind) : TextEncoding(kind) {}
};

// UTF-8 without a byte-order mark: the same strict codec, only the preamble is empty.
// One shared instance (TUTF8NoBOMEncoding::instance(), also TextEncoding::utf8NoBom()).
class TUTF8NoBOMEncoding final : public Utf8Encoding {
public:
    TUTF8NoBOMEncoding() : Utf8Encoding(EncodingKind::Utf8NoBom) {}
    QByteArray GetPreamble() const override { return {}; }
    static const TUTF8NoBOMEncoding& instance();
};

// UTF-7 (RFC 2152): decoded by the system's codec, encoded by our own encoder.
class Utf7Encoding final : public TextEncoding {
public:
    Utf7Encoding() : TextEncoding(EncodingKind::Utf7) {}
    QByteArray GetPreamble() const override { return {}; }
    std::optional<QString> decode(QByteArrayView bytes) const override;
    QByteArray encode(QStringView text) const override;
};

class Utf16Encoding final : public TextEncoding {
public:
    explicit Utf16Encoding(bool bigEndian)
        : TextEncoding(bigEndian ? EncodingKind::Utf16BE : EncodingKind::Utf16LE) {}
    QByteArray GetPreamble() const override;
    std::optional<QString> decode(QByteArrayView bytes) const override;
    QByteArray encode(QStringView text) const override;

private:
    bool bigEndian() const { return kind() == EncodingKind::Utf16BE; }
};

// UTF-7 encoding of a text: letters, digits, '(),-./:? and blank, tab, CR, LF stand for
// themselves, "+" becomes "+-", everything else goes in "+...-" runs of modified Base64 of the
// UTF-16 code units. Every run is closed by "-".
QByteArray encodeUtf7(QStringView text);

} // namespace quorvex::encoding
