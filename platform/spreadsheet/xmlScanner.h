// A pull reader of XML for the parts of a workbook, fed with the bytes of a part as they inflate.
// It checks what a well-formed document needs (UTF-8 throughout, characters XML allows, tags that
// nest and close, quoted attributes without "<", references to the five named entities and to
// characters only, declared namespace prefixes, one root element) and refuses a document type
// declaration, so nothing is ever expanded or fetched. Every offset it reports is a byte offset in
// the part as inflated (a byte-order mark included), which the filled copy splices by.
//
// The caller keeps the loop:
//   for (;;) {
//       switch (x.next()) {
//       case XmlScanner::NeedData: { char *p = x.reserve(n); x.commit(read(p, n)); or x.finish(); break; }
//       case XmlScanner::StartElement: ...; break;
//       case XmlScanner::Invalid: x.problemText(); ...
//       }
//   }
// A token's names, attributes and text stay valid until the next call of next(). Text comes in
// chunks (a long run of text as its bytes come); a caller that wants an element's text appends them.
//
// Cost is linear in the bytes: a token that spans many chunks is searched on from where the last
// chunk ended, and only the bytes of the token not yet finished are kept. The open elements are
// at most kMaxDepth deep and a start tag has at most kMaxAttributes attributes, so that what the
// reader holds stays small beside the part.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace spreadsheet {

class XmlScanner {
    struct Attribute {
        qsizetype nameAt, nameLength, colon; // colon: offset of ":" in the name, or -1
        qsizetype valueAt, valueLength;
        bool plain; // no reference and no blank other than " " in the value
    };
    struct Open {
        qsizetype nameAt, nameLength; // in names_
        int bindings;                 // namespace declarations the element made
    };

public:
    static constexpr int kMaxDepth = 1000;
    static constexpr int kMaxAttributes = 1000;

    enum Token : uint8_t { StartElement, EndElement, Text, EndDocument, NeedData, Invalid };
    enum class Problem : uint8_t { None, Malformed, Encoding, Doctype, Entity };

    XmlScanner();
    ~XmlScanner();
    XmlScanner(const XmlScanner &) = delete;
    XmlScanner &operator=(const XmlScanner &) = delete;

    // The memory the bytes are held in, and the room for a tag's attributes and the open elements.
    // The parts of a workbook are read one after another, and each scanner can take on the memory
    // of the one before, so that it is not taken afresh for each.
    struct Memory {
        char *data = nullptr;
        qsizetype capacity = 0;
        std::vector<Attribute> attributes;
        std::vector<Open> open;
        QByteArray names;
    };
    void adopt(Memory memory);
    Memory release();

    // Room for at least `n` more bytes; the caller writes them there and calls commit(written).
    char *reserve(qsizetype n);
    void commit(qsizetype n);
    // No more bytes come.
    void finish();
    // The bytes of a whole document at once.
    void feedAll(QByteArrayView bytes);

    Token next();

    // StartElement and EndElement: the name as written, its local part and prefix ("x" of "x:c").
    QByteArrayView qualifiedName() const { return view(nameAt_, nameLength_); }
    QByteArrayView name() const { return view(localAt_, nameLength_ - (localAt_ - nameAt_)); }
    QByteArrayView prefix() const;
    // A start tag that closes itself ("<c/>"); its EndElement follows at once.
    bool emptyElement() const { return emptyElement_; }
    // The open elements after the token: the root's StartElement gives 1, its EndElement 0.
    int depth() const { return static_cast<int>(open_.size()); }

    // StartElement: the value of the attribute `name` without a prefix, its references replaced
    // and blanks normalised as XML has them; nothing when the tag has no such attribute.
    std::optional<QByteArray> attribute(QByteArrayView name) const;
    // The same as a view, valid until next() or until `scratch` changes (it holds a decoded value).
    std::optional<QByteArrayView> value(QByteArrayView name, QByteArray &scratch) const;
    QByteArray attributeOr(QByteArrayView name) const { return attribute(name).value_or(QByteArray()); }
    // The value of the attribute `name` whose prefix stands for a namespace ending in `uriEnd`.
    QByteArray attributeInNamespace(QByteArrayView uriEnd, QByteArrayView name) const;

    // Text: the chunk's characters (UTF-8) with references replaced and line ends made "\n",
    // appended to `out`.
    void appendText(QByteArray &out) const;

    // Where the token lies in the part: its first byte and the byte after it.
    int64_t tokenStart() const { return base_ + tokenStart_; }
    int64_t tokenEnd() const { return base_ + tokenEnd_; }

    // The offset up to which the bytes are done with (the next token starts there); the bytes from
    // `from` to `to` while they are still held (from the last NeedData on); where the document
    // starts after a byte-order mark.
    int64_t consumed() const { return base_ + pos_; }
    QByteArrayView held(int64_t from, int64_t to) const { return view(static_cast<qsizetype>(from - base_), static_cast<qsizetype>(to - from)); }
    int64_t documentStart() const { return declarationAt_; }

    Problem problem() const { return problem_; }
    // Why the document was refused, in words for the user, with its line: "тег «c» не закрыт
    // (строка 12)".
    QString problemText() const;

private:
    struct Binding {
        QByteArray prefix, uri;
        int previous; // the binding of the same prefix it hides, or -1
    };

    QByteArrayView view(qsizetype at, qsizetype length) const { return QByteArrayView(buffer_ + at, length); }
    Token fail(Problem problem, qsizetype at, QString what);
    Token endOfData();
    Token markup();
    Token text();
    Token startTag(qsizetype end);
    Token endTag(qsizetype end);
    Token declaration(qsizetype end);
    bool checkReferences(qsizetype at, qsizetype end, bool attribute);
    bool bindNamespaces(qsizetype tagAt);
    const Binding *binding(QByteArrayView prefix) const;
    void validate();
    void closeTop();
    int64_t lineOf(qsizetype at) const;

    char *buffer_ = nullptr; // malloc'd: it grows by realloc, which moves no pages
    qsizetype capacity_ = 0;
    qsizetype size_ = 0;      // bytes held
    qsizetype valid_ = 0;     // bytes checked as UTF-8 and XML characters
    qsizetype pos_ = 0;       // where the next token starts
    qsizetype searchFrom_ = 0; // how far the unfinished token was searched
    char quote_ = 0;          // the quote open at searchFrom_ in an unfinished start tag
    int64_t base_ = 0;        // the part's offset of buffer_[0]
    int64_t baseLine_ = 1;    // the line of buffer_[0]
    int64_t declarationAt_ = 0; // where an XML declaration may stand
    bool final_ = false;
    bool started_ = false;    // past the byte-order mark and the declaration's place
    bool rootSeen_ = false;
    bool pendingEnd_ = false;
    bool emptyElement_ = false;

    qsizetype tokenStart_ = 0, tokenEnd_ = 0;
    qsizetype nameAt_ = 0, nameLength_ = 0, localAt_ = 0;
    qsizetype textAt_ = 0, textLength_ = 0;
    bool textRaw_ = false; // a CDATA section: no references
    std::vector<Attribute> attributes_;

    QByteArray names_; // the names of the open elements, one after another
    std::vector<Open> open_;
    std::vector<Binding> bindings_;
    QHash<QByteArray, int> bound_; // prefix → its binding in force

    Problem problem_ = Problem::None;
    QString problemWhat_;
    int64_t problemLine_ = 0;
};

// Whether a code point is a character an XML document may hold.
bool isXmlChar(uint32_t c);
// Appends one character (a valid code point, no surrogate) as UTF-8.
void appendUtf8(QByteArray &out, uint32_t c);

} // namespace spreadsheet
