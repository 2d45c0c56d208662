/*
 * Splits XML that arrives in chunks into tokens, one for each call of next(). A caller writes into
 * the space reserve() returns, declares the bytes with commit() (and finish() after the last),
 * then calls next() until it answers NeedData, EndDocument or Invalid. validate() checks the bytes
 * first, and next() looks only at the checked ones, from pos_ to valid_, handing them to markup()
 * or text(). Names, attributes and text of a token are offsets into the buffer, so they must be
 * read before the next reserve(), which moves the bytes. The first problem found is kept, and from
 * then on next() answers Invalid.
 */
#include "platform/spreadsheet/xmlScanner.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace spreadsheet {

namespace {

// What next() does with a comment, a processing instruction or blanks outside the root: passes on.
constexpr XmlScanner::Token kSkip = static_cast<XmlScanner::Token>(100);

// What each byte can be, looked up once per byte rather than compared against every class.
enum : uint8_t { kBlank = 1, kNameStart = 2, kNameChar = 4 };
// Bytes from 0x80 up count as name bytes, so a multi-byte letter passes through a name byte by
// byte. The classes add up: "a" gets 2 + 4 = 6, "7" gets 4, a blank gets 1.
constexpr std::array<uint8_t, 256> kByteClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        t[static_cast<std::size_t>(c)] = static_cast<uint8_t>((blank ? kBlank : 0) | (start ? kNameStart : 0) | (name ? kNameChar : 0));
    }
    return t;
}();

bool isBlank(char c)
{
    // char may be signed; without the cast a byte from 0x80 up would index before the table.
    return kByteClass[static_cast<unsigned char>(c)] & kBlank;
}

bool isNameStart(unsigned char c)
{
    return kByteClass[c] & kNameStart;
}

bool isNameChar(unsigned char c)
{
    return kByteClass[c] & kNameChar;
}

// The line ends among `n` bytes.
int64_t lineEnds(const char *p, qsizetype n)
{
    // Only "\n" counts, so "\r\n" is one line end and a lone "\r" is none. With n 0 the loop is
    // not entered, so a null p is fine then.
    int64_t count = 0;
    const char *end = p + n;
    while (p < end && (p = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
        ++count;
        ++p;
    }
    return count;
}

// The longest reference taken ("&#x10FFFF;" is 10 long; zeros before the digits make it longer).
constexpr qsizetype kMaxReference = 64;

struct Reference {
    qsizetype length = 0; // "&...;" whole; 0 when malformed
    uint32_t character = 0;
    bool entity = false; // a name other than the five XML knows
};

// The reference at `p` ("&"), within `end`.
Reference parseReference(const char *p, const char *end)
{
    Reference r;
    // Bounds the search for ";": a reference longer than 64 bytes, its "&" and ";" included, comes
    // back malformed. text() relies on the same limit when it decides how much to keep back.
    if (end - p > kMaxReference)
        end = p + kMaxReference;
    const char *q = p + 1;
    if (q < end && *q == '#') {
        ++q;
        const bool hex = q < end && *q == 'x';
        if (hex)
            ++q;
        const char *digits = q;
        uint32_t value = 0;
        for (; q < end && *q != ';'; ++q) {
            const char c = *q;
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return r;
            // Cannot overflow: value is at most 0x10FFFF before the step, and sixteen times that
            // still fits 32 bits. "&#x41;" goes 4, then 4 * 16 + 1 = 65, with length 6.
            value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            if (value > 0x10FFFF)
                return r;
        }
        // Refuses a reference without ";", one without digits ("&#;", "&#x;") and a number XML
        // allows no character for, such as "&#0;".
        if (q == end || q == digits || !isXmlChar(value))
            return r;
        r.length = q + 1 - p;
        r.character = value;
        return r;
    }
    const char *name = q;
    if (q == end || !isNameStart(static_cast<unsigned char>(*q)))
        return r;
    while (q < end && isNameChar(static_cast<unsigned char>(*q)))
        ++q;
    if (q == end || *q != ';')
        return r;
    // Any other well-formed name still gets its length, so that checkReferences() can show the
    // entity in its message.
    const QByteArrayView n(name, q - name);
    r.length = q + 1 - p;
    if (n == "lt")
        r.character = '<';
    else if (n == "gt")
        r.character = '>';
    else if (n == "amp")
        r.character = '&';
    else if (n == "apos")
        r.character = '\'';
    else if (n == "quot")
        r.character = '"';
    else
        r.entity = true;
    return r;
}

// Appends `raw` with references replaced and line ends made one "\n" (in an attribute value every
// blank becomes " ", as XML normalises attribute values).
void decode(QByteArrayView raw, QByteArray &out, bool attribute, bool references)
{
    // Bytes that need no change are gathered from run on and copied in one piece by flush().
    // "a&amp;b\r\nc" becomes "a&b", one line end, "c" as text; in an attribute value the "\r\n"
    // becomes one space.
    const char *p = raw.data();
    const char *end = p + raw.size();
    const char *run = p;
    const auto flush = [&](const char *upTo) {
        if (upTo > run)
            out.append(run, upTo - run);
    };
    while (p < end) {
        const char c = *p;
        if (c == '&' && references) {
            flush(p);
            const Reference r = parseReference(p, end);
            if (r.length == 0) { // checked while scanning; kept as it stands otherwise
                run = p;
                ++p;
                continue;
            }
            // The character goes out as it is, past the blank handling below: "&#10;" in an
            // attribute value stays a line end, while a line end typed there becomes a space.
            // Names other than the five never come here, since checkReferences() has refused them.
            appendUtf8(out, r.character);
            p += r.length;
            run = p;
        } else if (c == '\r') {
            flush(p);
            out.append(attribute ? ' ' : '\n');
            ++p;
            if (p < end && *p == '\n')
                ++p;
            run = p;
        } else if (attribute && (c == '\n' || c == '\t')) {
            flush(p);
            out.append(' ');
            ++p;
            run = p;
        } else {
            ++p;
        }
    }
    flush(end);
}

// Shortens a name or reference for a message. The limit counts bytes, not characters, so 20
// Cyrillic letters of two bytes each just fit.
QString shown(QByteArrayView bytes)
{
    QString s = QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 40)));
    if (bytes.size() > 40)
        s += QStringLiteral("…");
    return s;
}

} // namespace

// Leaves out the control characters except tab, line feed and carriage return, the surrogates,
// U+FFFE and U+FFFF.
bool isXmlChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Does not check c, which must be at most 0x10FFFF. The lead byte holds the top bits and each
// further byte six more: U+20AC gives E2 82 AC.
void appendUtf8(QByteArray &out, uint32_t c)
{
    char b[4];
    int n;
    if (c < 0x80) {
        b[0] = static_cast<char>(c);
        n = 1;
    } else if (c < 0x800) {
        b[0] = static_cast<char>(0xC0 | (c >> 6));
        b[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        b[0] = static_cast<char>(0xE0 | (c >> 12));
        b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        b[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        b[0] = static_cast<char>(0xF0 | (c >> 18));
        b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        b[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
    }
    out.append(b, n);
}

XmlScanner::XmlScanner() = default;

XmlScanner::~XmlScanner()
{
    std::free(buffer_);
}

// Takes ownership of memory.data in every case: it becomes the buffer, or is freed when this
// scanner already holds bytes that a swap would lose.
void XmlScanner::adopt(Memory memory)
{
    if (size_ > 0 || !memory.data) {
        std::free(memory.data);
        return;
    }
    std::free(buffer_);
    buffer_ = memory.data;
    capacity_ = memory.capacity;
    // The tables are taken only while this scanner's own are empty, and emptied at once: what is
    // wanted is their capacity. truncate(0) keeps the allocation of names_, which clear() would
    // give back.
    if (attributes_.empty() && open_.empty() && names_.isEmpty()) {
        attributes_ = std::move(memory.attributes);
        attributes_.clear();
        open_ = std::move(memory.open);
        open_.clear();
        names_ = std::move(memory.names);
        names_.truncate(0);
    }
}

// Gives the buffer and tables away for another scanner's adopt(); whoever holds the result owns
// memory.data.
XmlScanner::Memory XmlScanner::release()
{
    Memory memory{buffer_, capacity_, std::move(attributes_), std::move(open_), std::move(names_)};
    // With the pointer null the destructor frees nothing, and with capacity 0 a later reserve()
    // allocates anew. The moved-from containers are cleared because a move leaves their contents
    // unspecified.
    buffer_ = nullptr;
    capacity_ = size_ = valid_ = pos_ = 0;
    attributes_.clear();
    open_.clear();
    names_.clear();
    return memory;
}

// Returns room for n bytes after those held. The pointer is good until the next reserve(), and the
// bytes written there count only after commit().
char *XmlScanner::reserve(qsizetype n)
{
    if (pos_ > 0) { // the tokens before pos_ are done with
        // The line ends must be counted before the move overwrites them, or later messages would
        // name too small a line. With size_ 100 and pos_ 60, the last 40 bytes go to the front,
        // base_ grows by 60, and the other offsets into the buffer shrink by 60.
        baseLine_ += lineEnds(buffer_, pos_);
        std::memmove(buffer_, buffer_ + pos_, static_cast<std::size_t>(size_ - pos_));
        base_ += pos_;
        size_ -= pos_;
        valid_ -= pos_;
        // A search broken off in the last chunk goes on at the same byte after the move.
        searchFrom_ = std::max<qsizetype>(0, searchFrom_ - pos_);
        pos_ = 0;
    }
    if (capacity_ - size_ < n) {
        // At least doubling keeps the copying in proportion to the bytes fed, even when a long
        // token grows over many chunks.
        const qsizetype capacity = std::max(capacity_ * 2, size_ + n);
        char *grown = static_cast<char *>(std::realloc(buffer_, static_cast<std::size_t>(capacity)));
        // A failed realloc leaves the old block as it was, still in buffer_, so the destructor
        // frees it.
        if (!grown)
            throw std::bad_alloc();
        buffer_ = grown;
        capacity_ = capacity;
    }
    return buffer_ + size_;
}

void XmlScanner::commit(qsizetype n)
{
    // A negative n, as from a failed read, adds nothing, and one beyond the reserved room is cut
    // to it.
    size_ += std::clamp<qsizetype>(n, 0, capacity_ - size_);
    validate();
}

// After this, an unfinished construct is a problem instead of NeedData. The second validate()
// turns a character cut off at the very end, until now left waiting, into an encoding problem.
void XmlScanner::finish()
{
    final_ = true;
    validate();
}

void XmlScanner::feedAll(QByteArrayView bytes)
{
    char *to = reserve(bytes.size());
    // reserve(0) may return null when no buffer was ever allocated, and memcpy must not get a null
    // pointer even for no bytes.
    if (!bytes.isEmpty())
        std::memcpy(to, bytes.data(), static_cast<std::size_t>(bytes.size()));
    commit(bytes.size());
    finish();
}

// Checks the bytes from valid_ on: UTF-8 sequences of characters XML allows. A sequence cut by the
// end of the bytes held waits for the next chunk.
void XmlScanner::validate()
{
    // A bad byte anywhere in a chunk makes the next call of next() answer Invalid, even when whole
    // tokens stand before it.
    if (problem_ != Problem::None)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(buffer_);
    qsizetype i = valid_;
    const qsizetype n = size_;
    while (i < n) {
        // Eight bytes at a time while they are ASCII at or above " ".
        while (i + 8 <= n) {
            uint64_t w;
            // memcpy, because p + i need not be aligned for a 64-bit read.
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull)
                break;
            // Taking 0x20 from a smaller byte borrows and sets its top bit: 0x0A gives 0xEA, while
            // 0x41 gives 0x21. Tabs and line ends stop the fast loop too; the code below then
            // tells them from forbidden controls. A borrow reaching the next byte can only happen
            // when there is such a small byte anyway.
            if ((w - 0x2020202020202020ull) & ~w & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned c = p[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                valid_ = i;
                fail(Problem::Malformed, i, QStringLiteral("недопустимый символ с кодом %1").arg(c));
                return;
            }
            ++i;
            continue;
        }
        int length;
        uint32_t cp;
        // C0 and C1 could only begin an overlong form of an ASCII character, and F5 and up would
        // lie past U+10FFFF, so neither is a lead byte. cp starts with the lead's own bits.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            valid_ = i;
            fail(Problem::Encoding, i, QString());
            return;
        }
        if (i + length > n) {
            // valid_ then stays at the lead byte, so next() sees no part of the character and the
            // next validate() reads it from its start.
            if (!final_)
                break; // the rest of the sequence comes with the next chunk
            valid_ = i;
            fail(Problem::Encoding, i, QString());
            return;
        }
        for (int k = 1; k < length; ++k) {
            const unsigned b = p[i + k];
            if ((b & 0xC0) != 0x80) {
                valid_ = i;
                fail(Problem::Encoding, i, QString());
                return;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        // Two-byte overlong forms are already out through the lead byte. E0 80 AF decodes to 0x2F,
        // below 0x800, and is refused; ED A0 80 gives the surrogate 0xD800 and is refused too.
        const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            valid_ = i;
            fail(Problem::Encoding, i, QString());
            return;
        }
        // Only U+FFFE and U+FFFF are still caught here. Their bytes are proper UTF-8, so the
        // problem is the character, not the encoding.
        if (!isXmlChar(cp)) {
            valid_ = i;
            fail(Problem::Malformed, i, QStringLiteral("недопустимый символ U+%1").arg(QString::number(cp, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
            return;
        }
        i += length;
    }
    valid_ = i;
    if (final_ && valid_ < size_ && problem_ == Problem::None)
        fail(Problem::Encoding, valid_, QString());
}

// Keeps the first problem only, and works out its line at once, while the bytes before it are
// still in the buffer. Returns Invalid so that callers can return the call itself.
XmlScanner::Token XmlScanner::fail(Problem problem, qsizetype at, QString what)
{
    if (problem_ == Problem::None) {
        problem_ = problem;
        problemWhat_ = std::move(what);
        problemLine_ = lineOf(std::clamp<qsizetype>(at, 0, size_));
    }
    return Invalid;
}

int64_t XmlScanner::lineOf(qsizetype at) const
{
    // baseLine_ stands for the bytes reserve() has dropped; the rest is counted from the buffer's
    // start at each call.
    return baseLine_ + lineEnds(buffer_, at);
}

QString XmlScanner::problemText() const
{
    switch (problem_) {
    case Problem::None:
        return QString();
    case Problem::Encoding:
        return QStringLiteral("не в кодировке UTF-8 (строка %1)").arg(problemLine_);
    case Problem::Doctype:
        return QStringLiteral("содержит объявление DOCTYPE");
    case Problem::Entity:
        return QStringLiteral("содержит ссылку на сущность %1 (строка %2)").arg(problemWhat_).arg(problemLine_);
    case Problem::Malformed:
        break;
    }
    return QStringLiteral("повреждена: %1 (строка %2)").arg(problemWhat_).arg(problemLine_);
}

// The name without its ":" and local part: for "x:row" at 10, localAt_ is 12 and the prefix is 1
// byte long. Empty for a name without a prefix.
QByteArrayView XmlScanner::prefix() const
{
    return localAt_ > nameAt_ ? view(nameAt_, localAt_ - nameAt_ - 1) : QByteArrayView();
}

// Leaves the innermost open element: the namespace prefixes it bound go back to what they were.
void XmlScanner::closeTop()
{
    // open_ must not be empty: endTag() checks it, and pendingEnd_ is set only after startTag()
    // has pushed the element.
    const Open &top = open_.back();
    for (int k = 0; k < top.bindings; ++k) {
        // b refers into bindings_, so bound_ is put right before the entry is popped. previous is
        // the index of the outer declaration this one hid: when "a" was bound at 0 and again at 3,
        // closing the inner element sets it back to 0.
        const Binding &b = bindings_.back();
        if (b.previous >= 0)
            bound_[b.prefix] = b.previous;
        else
            bound_.remove(b.prefix);
        bindings_.pop_back();
    }
    names_.truncate(top.nameAt);
    open_.pop_back();
}

// On NeedData the unfinished construct stays at pos_, and the call after the next commit() takes
// it up again.
XmlScanner::Token XmlScanner::next()
{
    if (problem_ != Problem::None)
        return Invalid;
    // An empty element gives two tokens. Its end takes no bytes, so tokenStart_ equals tokenEnd_,
    // and its namespace prefixes stay bound until this call.
    if (pendingEnd_) { // the end of "<c/>"
        pendingEnd_ = false;
        tokenStart_ = tokenEnd_;
        closeTop();
        return EndElement;
    }
    emptyElement_ = false;
    for (;;) {
        if (!started_) {
            // A byte-order mark, then the place where the declaration may stand.
            static const char bom[] = "\xEF\xBB\xBF";
            const qsizetype have = std::min<qsizetype>(valid_, 3);
            // The mark is a single UTF-8 sequence, so valid_ counts it whole or not at all: a
            // first chunk with two of its bytes leaves have at 0 and waits here.
            if (have < 3 && !final_ && (have == 0 || std::memcmp(buffer_, bom, static_cast<std::size_t>(have)) == 0))
                return NeedData;
            if (have == 3 && std::memcmp(buffer_, bom, 3) == 0)
                pos_ = 3;
            started_ = true;
            searchFrom_ = 0;
            // Kept as an offset from the start of the part, not of the buffer, so it still
            // compares rightly after reserve() has moved the bytes.
            declarationAt_ = base_ + pos_;
        }
        if (pos_ >= valid_) {
            if (!final_)
                return NeedData;
            if (problem_ != Problem::None)
                return Invalid;
            if (!rootSeen_)
                return fail(Problem::Malformed, pos_, QStringLiteral("в части нет корневого элемента"));
            if (!open_.empty()) {
                const Open &top = open_.back();
                return fail(Problem::Malformed, pos_,
                            QStringLiteral("часть обрывается, тег «%1» не закрыт")
                                .arg(shown(QByteArrayView(names_).sliced(top.nameAt, top.nameLength))));
            }
            // Nothing changes here, so further calls answer EndDocument again.
            tokenStart_ = tokenEnd_ = pos_;
            return EndDocument;
        }
        const Token t = buffer_[pos_] == '<' ? markup() : text();
        if (t != kSkip)
            return t;
    }
}

XmlScanner::Token XmlScanner::markup()
{
    const char *b = buffer_;
    const qsizetype avail = valid_ - pos_;
    const auto cut = [&]() { return final_ ? fail(Problem::Malformed, pos_, QStringLiteral("часть обрывается посреди разметки")) : NeedData; };
    // The end of a construct: `close` searched from where the last chunk ended.
    const auto find = [&](qsizetype from, QByteArrayView close) -> qsizetype {
        from = std::max(from, searchFrom_);
        if (from >= valid_)
            return -1;
        const void *hit = memmem(b + from, static_cast<std::size_t>(valid_ - from), close.data(), static_cast<std::size_t>(close.size()));
        if (!hit) {
            // Steps back by one byte less than close is long, since close may be split between
            // chunks: when the last byte held is the "?" of "?>", the search resumes on that "?".
            // Starting over each time would make a long comment fed in small chunks cost its
            // length squared.
            searchFrom_ = std::max(from, valid_ - close.size() + 1);
            return -1;
        }
        return static_cast<const char *>(hit) - b;
    };
    // Forgets the search state with the construct it belonged to; left over, it would make the
    // search for the next one start too late.
    const auto done = [&](qsizetype end) {
        pos_ = end;
        searchFrom_ = 0;
        quote_ = 0;
    };
    if (avail < 2)
        return cut();
    const char c1 = b[pos_ + 1];
    if (c1 == '?') {
        const qsizetype at = find(pos_ + 2, "?>");
        if (at < 0)
            return cut();
        qsizetype t = pos_ + 2;
        while (t < at && !isBlank(b[t]))
            ++t;
        const QByteArrayView target(b + pos_ + 2, t - pos_ - 2);
        if (target.isEmpty() || !isNameStart(static_cast<unsigned char>(target[0])))
            return fail(Problem::Malformed, pos_, QStringLiteral("инструкция без имени"));
        // "xml" in any letter case is reserved, and in lower case it may stand only at the very
        // start. "xml-stylesheet" is another target and passes. What the declaration says is not
        // read: validate() takes the bytes as UTF-8 in any case.
        if (target.compare("xml", Qt::CaseInsensitive) == 0 && (target != "xml" || base_ + pos_ != declarationAt_))
            return fail(Problem::Malformed, pos_, QStringLiteral("объявление XML не в начале части"));
        done(at + 2);
        return kSkip;
    }
    if (c1 == '!') {
        static constexpr QByteArrayView comment("<!--"), cdata("<![CDATA["), doctype("<!DOCTYPE");
        // Nine bytes are enough to tell the three apart: "<![CDATA[" and "<!DOCTYPE" are both 9
        // long.
        const QByteArrayView have(b + pos_, std::min<qsizetype>(avail, 9));
        const auto begins = [&](QByteArrayView what) { return have.size() >= what.size() && have.first(what.size()) == what; };
        const auto couldBe = [&](QByteArrayView what) { return have.size() < what.size() && what.first(have.size()) == have; };
        if (begins(comment)) {
            // XML allows no "--" inside a comment, so the first one must be the start of "-->".
            // Searching from after "<!--" keeps the opening's own dashes from counting.
            const qsizetype at = find(pos_ + 4, "--");
            if (at < 0)
                return cut();
            if (at + 2 >= valid_) {
                // The byte after "--" is not here yet; the next call finds the same "--" again and
                // looks at it then.
                searchFrom_ = at;
                return cut();
            }
            if (b[at + 2] != '>')
                return fail(Problem::Malformed, at, QStringLiteral("«--» внутри комментария"));
            done(at + 3);
            return kSkip;
        }
        if (begins(cdata)) {
            if (open_.empty())
                return fail(Problem::Malformed, pos_, QStringLiteral("CDATA вне корневого элемента"));
            const qsizetype at = find(pos_ + 9, "]]>");
            if (at < 0)
                return cut();
            // The section is a Text token of its own, so "a<![CDATA[b]]>c" gives three. textRaw_
            // tells appendText() that "&" in it is an ordinary character.
            tokenStart_ = pos_;
            tokenEnd_ = at + 3;
            textAt_ = pos_ + 9;
            textLength_ = at - textAt_;
            textRaw_ = true;
            done(at + 3);
            return Text;
        }
        if (begins(doctype))
            return fail(Problem::Doctype, pos_, QString());
        // A chunk may end within the opening: "<!-" or "<![CD" waits for more instead of being
        // refused.
        if (!final_ && (couldBe(comment) || couldBe(cdata) || couldBe(doctype)))
            return NeedData;
        return fail(Problem::Malformed, pos_, QStringLiteral("неизвестная разметка «<!»"));
    }
    if (c1 == '/') {
        // An end tag has no attributes, so no quoted ">" can come before the real one.
        const qsizetype at = find(pos_ + 2, ">");
        if (at < 0)
            return cut();
        return endTag(at);
    }
    // A start tag ends at the first ">" outside quotes. The next ">" is searched for, then the
    // next quote of each kind before it, each again only once passed: a few searches a tag, none
    // reaching past the tag's end (or past the closing quote of a value), so that the bytes are
    // looked at once.
    qsizetype i = std::max(pos_ + 1, searchFrom_);
    // Not 0 when the last chunk ended inside an attribute value; a ">" there must not end the tag.
    char q = quote_;
    const auto nextOf = [&](char c, qsizetype from, qsizetype limit) {
        const void *hit = from < limit ? std::memchr(b + from, c, static_cast<std::size_t>(limit - from)) : nullptr;
        return hit ? static_cast<const char *>(hit) - b : limit;
    };
    qsizetype gt = -1, dq = -1, sq = -1; // the next ">" at or after i (valid_: none); each quote's next before it (gt: none)
    while (i < valid_) {
        if (q) {
            i = nextOf(q, i, valid_);
            if (i >= valid_)
                break;
            ++i;
            q = 0;
            continue;
        }
        if (gt < i) {
            // In <c r="a>b"> with "<" at 0, the first ">" is at 7 but the quote at 5 comes before
            // it. The value is skipped to its closing quote at 9, i becomes 10, and since 7 lies
            // behind it the search runs again and finds the real end at 10.
            gt = nextOf('>', i, valid_);
            dq = sq = -1;
        }
        if (dq < i)
            dq = nextOf('"', i, gt);
        if (sq < i)
            sq = nextOf('\'', i, gt);
        const qsizetype quote = std::min(dq, sq);
        // No quote before the ">". When no ">" was found either, gt is valid_, and the tag counts
        // as cut below.
        if (quote >= gt) {
            i = gt;
            break;
        }
        q = b[quote];
        i = quote + 1;
    }
    if (i >= valid_) {
        searchFrom_ = valid_;
        quote_ = q;
        return cut();
    }
    return startTag(i);
}

// One stretch of text may come as several Text tokens, at most chunk ends, so a caller has to join
// them with appendText().
XmlScanner::Token XmlScanner::text()
{
    const char *b = buffer_;
    const qsizetype from = std::max(pos_, searchFrom_);
    const void *lt = from < valid_ ? std::memchr(b + from, '<', static_cast<std::size_t>(valid_ - from)) : nullptr;
    qsizetype end;
    if (lt) {
        end = static_cast<const char *>(lt) - b;
    } else if (final_) {
        end = valid_;
    } else {
        // Keep back what the next bytes could still change: an unfinished reference, a carriage
        // return (of "\r\n"), a "]" or "]]" (of "]]>").
        end = valid_;
        // A reference longer than kMaxReference is refused as it stands.
        const void *amp = memrchr(b + pos_, '&', static_cast<std::size_t>(end - pos_));
        // "abc&am" at the end of a chunk gives "abc" now, and "&am" waits for its ";". An "&" with
        // more than 64 bytes after it is not kept back, so it cannot hold up the scan;
        // checkReferences() then refuses it.
        if (amp && end - (static_cast<const char *>(amp) - b) <= kMaxReference &&
            !std::memchr(amp, ';', static_cast<std::size_t>(b + end - static_cast<const char *>(amp))))
            end = static_cast<const char *>(amp) - b;
        if (end > pos_ && b[end - 1] == '\r')
            --end;
        for (int k = 0; k < 2 && end > pos_ && b[end - 1] == ']'; ++k)
            --end;
        // The bytes kept back hold no "<", so the next search can start with the new bytes.
        searchFrom_ = valid_;
        if (end <= pos_)
            return NeedData;
    }
    // Only blanks typed as such may stand outside the root; a reference such as "&#32;" is refused
    // there like other text.
    if (open_.empty()) {
        for (qsizetype i = pos_; i < end; ++i)
            if (!isBlank(b[i]))
                return fail(Problem::Malformed, i,
                            rootSeen_ ? QStringLiteral("текст после корневого элемента") : QStringLiteral("текст перед корневым элементом"));
        pos_ = end;
        if (lt)
            searchFrom_ = 0;
        return kSkip;
    }
    if (const void *close = memmem(b + pos_, static_cast<std::size_t>(end - pos_), "]]>", 3))
        return fail(Problem::Malformed, static_cast<const char *>(close) - b, QStringLiteral("«]]>» в тексте"));
    if (!checkReferences(pos_, end, false))
        return Invalid;
    tokenStart_ = textAt_ = pos_;
    tokenEnd_ = end;
    textLength_ = end - pos_;
    textRaw_ = false;
    pos_ = end;
    if (lt)
        searchFrom_ = 0;
    return Text;
}

// Checks references while scanning, so decode() later meets only ones it can replace. An entity by
// name is refused because only a document type declaration could define it, and that is refused as
// well.
bool XmlScanner::checkReferences(qsizetype at, qsizetype end, bool attribute)
{
    const char *b = buffer_;
    for (;;) {
        const void *hit = at < end ? std::memchr(b + at, '&', static_cast<std::size_t>(end - at)) : nullptr;
        if (!hit)
            return true;
        const char *p = static_cast<const char *>(hit);
        const Reference r = parseReference(p, b + end);
        if (r.length == 0) {
            fail(Problem::Malformed, p - b, attribute ? QStringLiteral("неверная ссылка в значении атрибута") : QStringLiteral("неверная ссылка в тексте"));
            return false;
        }
        if (r.entity) {
            fail(Problem::Entity, p - b, QStringLiteral("«%1»").arg(shown(QByteArrayView(p, r.length))));
            return false;
        }
        at = p - b + r.length;
    }
}

// end is the index of the ">". Blanks may follow the name, as in "</c >", but not come before it.
XmlScanner::Token XmlScanner::endTag(qsizetype end)
{
    const char *b = buffer_;
    qsizetype i = pos_ + 2;
    const qsizetype at = i;
    if (i < end && isNameStart(static_cast<unsigned char>(b[i])))
        while (i < end && isNameChar(static_cast<unsigned char>(b[i])))
            ++i;
    const QByteArrayView name(b + at, i - at);
    while (i < end && isBlank(b[i]))
        ++i;
    if (name.isEmpty() || i != end)
        return fail(Problem::Malformed, pos_, QStringLiteral("неверный закрывающий тег"));
    if (open_.empty())
        return fail(Problem::Malformed, pos_, QStringLiteral("закрывающий тег «%1» без открывающего").arg(shown(name)));
    const Open &top = open_.back();
    const QByteArrayView expected = QByteArrayView(names_).sliced(top.nameAt, top.nameLength);
    if (name != expected)
        return fail(Problem::Malformed, pos_, QStringLiteral("тег «%1» закрыт тегом «%2»").arg(shown(expected), shown(name)));
    // The token's name is taken from the end tag's own bytes, because closeTop() drops the copy in
    // names_.
    nameAt_ = at;
    nameLength_ = name.size();
    const qsizetype colon = name.indexOf(':');
    localAt_ = colon >= 0 ? at + colon + 1 : at;
    closeTop();
    tokenStart_ = pos_;
    tokenEnd_ = end + 1;
    pos_ = end + 1;
    searchFrom_ = 0;
    return EndElement;
}

// end is the index of the ">" that markup() found outside quotes. A failure midway may leave
// bindings_ or attributes_ half filled; that does no harm, as next() hands out no more tokens
// after it.
XmlScanner::Token XmlScanner::startTag(qsizetype end)
{
    const char *b = buffer_;
    qsizetype i = pos_ + 1;
    // A qualified name: one ":" at most, neither first nor last.
    const auto qualified = [&](qsizetype at, qsizetype length, qsizetype &colon) {
        const char *name = b + at;
        const void *first = std::memchr(name, ':', static_cast<std::size_t>(length));
        colon = first ? static_cast<const char *>(first) - name : -1;
        if (colon < 0)
            return true;
        // "a:b" passes; ":b", "a:" and "a:b:c" do not.
        return colon > 0 && colon < length - 1 && !std::memchr(name + colon + 1, ':', static_cast<std::size_t>(length - colon - 1));
    };
    const auto readName = [&]() {
        const qsizetype at = i;
        if (i < end && isNameStart(static_cast<unsigned char>(b[i])))
            while (i < end && isNameChar(static_cast<unsigned char>(b[i])))
                ++i;
        return at;
    };
    const qsizetype nameAt = readName();
    const qsizetype nameLength = i - nameAt;
    qsizetype colon;
    if (nameLength == 0 || !qualified(nameAt, nameLength, colon))
        return fail(Problem::Malformed, pos_, QStringLiteral("неверное имя тега"));
    if (open_.empty() && rootSeen_)
        return fail(Problem::Malformed, pos_, QStringLiteral("второй корневой элемент «%1»").arg(shown(QByteArrayView(b + nameAt, nameLength))));
    // Bounds how far open_ and names_ can grow on nested input.
    if (static_cast<int>(open_.size()) >= kMaxDepth)
        return fail(Problem::Malformed, pos_, QStringLiteral("элементы вложены глубже %1 уровней").arg(kMaxDepth));

    if (attributes_.capacity() == 0) { // room for what a part usually needs, taken at once
        attributes_.reserve(16);
        open_.reserve(32);
        names_.reserve(256);
    }
    attributes_.clear();
    bool empty = false;
    for (;;) {
        // Compared below to see whether a blank came before the attribute: a="1"b="2" is refused.
        // The tag's end and "/" are tested first, since they need no blank before them.
        const qsizetype blanks = i;
        while (i < end && isBlank(b[i]))
            ++i;
        if (i == end)
            break;
        if (b[i] == '/') {
            if (i + 1 != end)
                return fail(Problem::Malformed, i, QStringLiteral("лишнее после «/» в теге"));
            empty = true;
            break;
        }
        if (i == blanks)
            return fail(Problem::Malformed, i, QStringLiteral("атрибуты не разделены пробелом"));
        Attribute a;
        a.nameAt = readName();
        a.nameLength = i - a.nameAt;
        if (a.nameLength == 0 || !qualified(a.nameAt, a.nameLength, a.colon))
            return fail(Problem::Malformed, i, QStringLiteral("неверное имя атрибута"));
        while (i < end && isBlank(b[i]))
            ++i;
        if (i == end || b[i] != '=')
            return fail(Problem::Malformed, i, QStringLiteral("у атрибута «%1» нет значения").arg(shown(QByteArrayView(b + a.nameAt, a.nameLength))));
        ++i;
        while (i < end && isBlank(b[i]))
            ++i;
        if (i == end || (b[i] != '"' && b[i] != '\''))
            return fail(Problem::Malformed, i, QStringLiteral("значение атрибута не в кавычках"));
        const char q = b[i++];
        const void *close = std::memchr(b + i, q, static_cast<std::size_t>(end - i));
        if (!close)
            return fail(Problem::Malformed, i, QStringLiteral("значение атрибута не закрыто"));
        a.valueAt = i;
        a.valueLength = static_cast<const char *>(close) - b - i;
        i += a.valueLength + 1;
        const QByteArrayView value(b + a.valueAt, a.valueLength);
        if (value.contains('<'))
            return fail(Problem::Malformed, a.valueAt, QStringLiteral("«<» в значении атрибута"));
        if (!checkReferences(a.valueAt, a.valueAt + a.valueLength, true))
            return Invalid;
        // Marks a value whose raw bytes are already its text, so that value() can return a view of
        // the buffer without copying.
        a.plain = !value.contains('&') && !value.contains('\t') && !value.contains('\n') && !value.contains('\r');
        if (static_cast<int>(attributes_.size()) >= kMaxAttributes)
            return fail(Problem::Malformed, pos_, QStringLiteral("у тега больше %1 атрибутов").arg(kMaxAttributes));
        attributes_.push_back(a);
    }
    // Each attribute once.
    const auto nameOf = [&](const Attribute &a) { return QByteArrayView(b + a.nameAt, a.nameLength); };
    // Up to 8 attributes take at most 28 comparisons and no allocation. Beyond that, sorting puts
    // equal names side by side and avoids a cost that grows with the square of their number.
    if (attributes_.size() <= 8) {
        for (std::size_t k = 1; k < attributes_.size(); ++k)
            for (std::size_t j = 0; j < k; ++j)
                if (nameOf(attributes_[k]) == nameOf(attributes_[j]))
                    return fail(Problem::Malformed, pos_, QStringLiteral("атрибут «%1» повторяется").arg(shown(nameOf(attributes_[k]))));
    } else {
        std::vector<QByteArrayView> names;
        names.reserve(attributes_.size());
        for (const Attribute &a : attributes_)
            names.push_back(nameOf(a));
        std::sort(names.begin(), names.end());
        for (std::size_t k = 1; k < names.size(); ++k)
            if (names[k] == names[k - 1])
                return fail(Problem::Malformed, pos_, QStringLiteral("атрибут «%1» повторяется").arg(shown(names[k])));
    }

    // Namespace declarations of this element, then its prefixes must be declared.
    int declared = 0;
    for (const Attribute &a : attributes_) {
        const QByteArrayView name = nameOf(a);
        // Only declarations of a prefix are recorded. A plain xmlns has no colon and is passed
        // over, so binding() knows nothing of a default namespace.
        if (a.colon < 0 || name.first(a.colon) != "xmlns")
            continue;
        QByteArray uri;
        decode(QByteArrayView(b + a.valueAt, a.valueLength), uri, true, true);
        const QByteArray prefix = name.sliced(a.colon + 1).toByteArray();
        if (uri.isEmpty() || prefix == "xmlns")
            return fail(Problem::Malformed, pos_, QStringLiteral("неверное объявление префикса «%1»").arg(shown(prefix)));
        const auto it = bound_.constFind(prefix);
        // The index bound until now must be saved before the next line replaces it; closeTop()
        // restores it when this element ends.
        bindings_.push_back({prefix, std::move(uri), it != bound_.constEnd() ? it.value() : -1});
        bound_[prefix] = static_cast<int>(bindings_.size()) - 1;
        ++declared;
    }
    // "xml" and "xmlns" have their meaning without a declaration. The check comes after all
    // declarations of the tag are taken, because an element may use a prefix that its own
    // attributes declare, as in <x:a xmlns:x="u">.
    const auto undeclared = [&](QByteArrayView prefix) {
        return prefix != "xml" && prefix != "xmlns" && !binding(prefix);
    };
    bool bad = colon >= 0 && (QByteArrayView(b + nameAt, colon) == "xmlns" || undeclared(QByteArrayView(b + nameAt, colon)));
    QByteArrayView badPrefix = bad ? QByteArrayView(b + nameAt, colon) : QByteArrayView();
    for (const Attribute &a : attributes_)
        if (!bad && a.colon >= 0 && undeclared(nameOf(a).first(a.colon))) {
            bad = true;
            badPrefix = nameOf(a).first(a.colon);
        }
    if (bad)
        return fail(Problem::Malformed, pos_, QStringLiteral("префикс «%1» не объявлен").arg(shown(badPrefix)));

    rootSeen_ = true;
    // The name is copied and kept as an offset: the tag's bytes are gone after a later reserve(),
    // and names_ may move as it grows. declared tells closeTop() how many bindings to take back.
    open_.push_back({names_.size(), nameLength, declared});
    names_.append(b + nameAt, nameLength);
    nameAt_ = nameAt;
    nameLength_ = nameLength;
    localAt_ = colon >= 0 ? nameAt + colon + 1 : nameAt;
    emptyElement_ = empty;
    // Makes the next call of next() return this element's end.
    pendingEnd_ = empty;
    tokenStart_ = pos_;
    tokenEnd_ = end + 1;
    pos_ = end + 1;
    searchFrom_ = 0;
    quote_ = 0;
    return StartElement;
}

const XmlScanner::Binding *XmlScanner::binding(QByteArrayView prefix) const
{
    // Few declarations are in force as a rule: look through them; many: ask the table.
    if (bindings_.size() <= 16) {
        for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
            if (it->prefix == prefix)
                return &*it;
        return nullptr;
    }
    const auto it = bound_.constFind(prefix.toByteArray());
    return it == bound_.constEnd() ? nullptr : &bindings_[static_cast<std::size_t>(it.value())];
}

// Finds only attributes without a prefix. The view points into the buffer or, when the value had
// to be decoded, into scratch, so it lasts only as long as those stay unchanged. A missing
// attribute gives nullopt, an empty one an empty view.
std::optional<QByteArrayView> XmlScanner::value(QByteArrayView name, QByteArray &scratch) const
{
    for (const Attribute &a : attributes_) {
        if (a.colon >= 0 || a.nameLength != name.size() || view(a.nameAt, a.nameLength) != name)
            continue;
        const QByteArrayView raw = view(a.valueAt, a.valueLength);
        if (a.plain)
            return raw;
        scratch.clear();
        decode(raw, scratch, true, true);
        return QByteArrayView(scratch);
    }
    return std::nullopt;
}

// Returns a copy, which stays good after the scanner moves on.
std::optional<QByteArray> XmlScanner::attribute(QByteArrayView name) const
{
    QByteArray scratch;
    const std::optional<QByteArrayView> v = value(name, scratch);
    return v ? std::optional<QByteArray>(v->toByteArray()) : std::nullopt;
}

// Goes by the end of the URI the prefix is bound to, not by the prefix, which each document may
// choose for itself. A missing attribute and an empty one both give an empty result.
QByteArray XmlScanner::attributeInNamespace(QByteArrayView uriEnd, QByteArrayView name) const
{
    for (const Attribute &a : attributes_) {
        if (a.colon < 0)
            continue;
        const QByteArrayView qualified = view(a.nameAt, a.nameLength);
        if (qualified.sliced(a.colon + 1) != name)
            continue;
        const Binding *ns = binding(qualified.first(a.colon));
        if (!ns || !ns->uri.endsWith(uriEnd))
            continue;
        QByteArray out;
        decode(view(a.valueAt, a.valueLength), out, true, true);
        return out;
    }
    return QByteArray();
}

// Adds to out without clearing it, so the pieces of one text can be gathered in turn. In a CDATA
// section references stay as typed, but line ends are still made one "\n".
void XmlScanner::appendText(QByteArray &out) const
{
    decode(view(textAt_, textLength_), out, false, !textRaw_);
}

} // namespace spreadsheet
