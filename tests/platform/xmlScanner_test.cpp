// The XML scanner the templates are read with: what it takes and what it refuses (with the words
// the user sees), the same tokens whatever chunks the bytes come in, byte offsets that splice, and
// namespaces resolved for the relationship attributes.
#include "platform/spreadsheet/xmlScanner.h"

#include <gtest/gtest.h>

#include <cstring>

using spreadsheet::XmlScanner;

namespace {

struct Scan {
    bool accepted = false;
    std::string tokens; // "<a[x=1]>text</a>" with the values of the attributes asked for
    std::string problem;
};

// Scans `doc` fed `chunk` bytes at a time.
Scan scan(const QByteArray &doc, qsizetype chunk)
{
    XmlScanner x;
    Scan out;
    QByteArray text;
    qsizetype at = 0;
    for (;;) {
        const XmlScanner::Token t = x.next();
        if (t == XmlScanner::NeedData) {
            if (at == doc.size()) {
                x.finish();
                continue;
            }
            const qsizetype n = std::min(chunk, doc.size() - at);
            std::memcpy(x.reserve(n), doc.constData() + at, static_cast<std::size_t>(n));
            x.commit(n);
            at += n;
            continue;
        }
        if (t != XmlScanner::Text && !text.isEmpty()) {
            out.tokens += text.toStdString();
            text.clear();
        }
        if (t == XmlScanner::Invalid) {
            out.problem = x.problemText().toStdString();
            return out;
        }
        if (t == XmlScanner::EndDocument) {
            out.accepted = true;
            return out;
        }
        if (t == XmlScanner::Text) {
            x.appendText(text);
        } else if (t == XmlScanner::StartElement) {
            QByteArray tag = "<" + x.qualifiedName().toByteArray();
            for (const char *name : {"x", "r"})
                if (const std::optional<QByteArray> v = x.attribute(name))
                    tag += "[" + QByteArray(name) + "=" + *v + "]";
            if (const QByteArray id = x.attributeInNamespace("relationships", "id"); !id.isEmpty())
                tag += "[r:id=" + id + "]";
            out.tokens += (tag + ">").toStdString();
        } else {
            out.tokens += ("</" + x.name().toByteArray() + ">").toStdString();
        }
    }
}

} // namespace

TEST(XmlScanner, TakesWellFormedPartsAndRefusesTheRestWithTheirReason)
{
    const struct {
        const char *doc;
        const char *tokens;  // when taken
        const char *problem; // a part of the reason when refused
    } cases[] = {
        {"<a/>", "<a></a>", nullptr},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a x='1 &amp; 2'>t&lt;&#65;&#x42;</a>\n<!-- end -->",
         "<a[x=1 & 2]>t<AB</a>", nullptr},
        {"<a x=\"a\tb\r\nc\">one\r\ntwo\rthree<![CDATA[<b>&amp;]]></a>", "<a[x=a b c]>one\ntwo\nthree<b>&amp;</a>", nullptr},
        {"<p:a xmlns:p=\"urn:p\" xmlns:rel=\"http://x/relationships\"><p:b rel:id=\"rId7\" r=\"B2\"/></p:a>",
         "<p:a><p:b[r=B2][r:id=rId7]></b></a>", nullptr},
        {"<a><?target data?><b>&#x10FFFF;</b></a>", "<a><b>\xF4\x8F\xBF\xBF</b></a>", nullptr},
        {"<a>&#0000000000000000000065;</a>", "<a>A</a>", nullptr},
        {"<a x='>\"' r=\"'>'\"><!-- > - -->]]<![CDATA[]]]]><![CDATA[>]]></a >", "<a[x=>\"][r='>']>]]]]></a>", nullptr},
        {"", nullptr, "нет корневого элемента"},
        {"<a>", nullptr, "тег «a» не закрыт"},
        {"<a></b>", nullptr, "тег «a» закрыт тегом «b»"},
        {"<a/><b/>", nullptr, "второй корневой элемент «b»"},
        {"x<a/>", nullptr, "текст перед корневым элементом"},
        {"<a/>x", nullptr, "текст после корневого элемента"},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", nullptr, "содержит объявление DOCTYPE"},
        {"<a>&e;</a>", nullptr, "содержит ссылку на сущность «&e;»"},
        {"<a>&amp</a>", nullptr, "неверная ссылка в тексте"},
        {"<a>&#0;</a>", nullptr, "неверная ссылка в тексте"},
        {"<a x='&#xD800;'/>", nullptr, "неверная ссылка в значении атрибута"},
        {"<a x='<'/>", nullptr, "«<» в значении атрибута"},
        {"<a x='1' x='2'/>", nullptr, "атрибут «x» повторяется"},
        {"<a x='1'y='2'/>", nullptr, "атрибуты не разделены пробелом"},
        {"<a x=1/>", nullptr, "значение атрибута не в кавычках"},
        {"<p:a/>", nullptr, "префикс «p» не объявлен"},
        {"<a xmlns:p=''/>", nullptr, "неверное объявление префикса «p»"},
        {"<a:b:c/>", nullptr, "неверное имя тега"},
        {"<a>]]></a>", nullptr, "«]]>» в тексте"},
        {"<a><!-- a -- b --></a>", nullptr, "«--» внутри комментария"},
        {"<a><?xml version='1.0'?></a>", nullptr, "объявление XML не в начале части"},
        {"<a>\x01</a>", nullptr, "недопустимый символ с кодом 1"},
        {"<a>\xEF\xBF\xBE</a>", nullptr, "недопустимый символ U+FFFE"},
        {"<a>\xC3\x28</a>", nullptr, "не в кодировке UTF-8"},
        {"<a>\xED\xA0\x80</a>", nullptr, "не в кодировке UTF-8"},
        {"<a>\xC3", nullptr, "не в кодировке UTF-8"},
        {"\xFF\xFE<\0a\0/\0>\0", nullptr, "не в кодировке UTF-8"},
        {"<a><b>\n\n</c></a>", nullptr, "(строка 3)"},
    };
    for (const auto &c : cases) {
        const QByteArray doc(c.doc, static_cast<qsizetype>(std::strlen(c.doc) + (c.doc[0] == '\xFF' ? 7 : 0)));
        const Scan whole = scan(doc, 1 << 20);
        if (c.tokens) {
            EXPECT_TRUE(whole.accepted) << c.doc << ": " << whole.problem;
            EXPECT_EQ(whole.tokens, c.tokens) << c.doc;
        } else {
            EXPECT_FALSE(whole.accepted) << c.doc;
            EXPECT_NE(whole.problem.find(c.problem), std::string::npos) << c.doc << ": " << whole.problem;
        }
        // Byte by byte, every reference, carriage return and sequence cut in two: the same outcome.
        const Scan bytes = scan(doc, 1);
        EXPECT_EQ(bytes.accepted, whole.accepted) << c.doc;
        EXPECT_EQ(bytes.problem, whole.problem) << c.doc;
        if (whole.accepted) {
            EXPECT_EQ(bytes.tokens, whole.tokens) << c.doc;
        }
    }
}

TEST(XmlScanner, BoundsWhatItHolds)
{
    QByteArray deep;
    for (int i = 0; i <= XmlScanner::kMaxDepth; ++i)
        deep += "<a>";
    EXPECT_NE(scan(deep, 4096).problem.find("глубже 1000 уровней"), std::string::npos);
    QByteArray wide = "<a";
    for (int i = 0; i <= XmlScanner::kMaxAttributes; ++i)
        wide += " a" + QByteArray::number(i) + "=''";
    EXPECT_NE(scan(wide + "/>", 4096).problem.find("больше 1000 атрибутов"), std::string::npos);

    // A long text comes in chunks as its bytes come; the scanner keeps only the unfinished end.
    XmlScanner x;
    const QByteArray head = "<a>";
    std::memcpy(x.reserve(head.size()), head.constData(), 3);
    x.commit(3);
    ASSERT_EQ(x.next(), XmlScanner::StartElement);
    QByteArray text;
    const QByteArray chunk(65536, 'z');
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(x.next(), XmlScanner::NeedData);
        std::memcpy(x.reserve(chunk.size()), chunk.constData(), static_cast<std::size_t>(chunk.size()));
        x.commit(chunk.size());
        ASSERT_EQ(x.next(), XmlScanner::Text);
        x.appendText(text);
        EXPECT_EQ(x.consumed(), 3 + (i + 1) * 65536LL);
    }
    EXPECT_EQ(text, QByteArray(64 * 65536, 'z'));
    const XmlScanner::Memory memory = x.release();
    EXPECT_LT(memory.capacity, 4 * 65536) << "the text's chunks were let go";
    std::free(memory.data);
}

TEST(XmlScanner, OffsetsAreTheBytesOfThePart)
{
    // Offsets count from the part's first byte, the byte-order mark included, so that the sheet's
    // bytes can be spliced by them; the end of "<b/>" is where its start tag ends.
    const QByteArray doc = "\xEF\xBB\xBF<a x=\"1\">\xD0\xB6<b/><c>&amp;</c></a>";
    XmlScanner x;
    x.feedAll(doc);
    std::vector<std::string> seen;
    for (XmlScanner::Token t; (t = x.next()) != XmlScanner::EndDocument;) {
        ASSERT_NE(t, XmlScanner::Invalid) << x.problemText().toStdString();
        seen.push_back(std::to_string(t) + ":" + doc.mid(x.tokenStart(), x.tokenEnd() - x.tokenStart()).toStdString());
        EXPECT_EQ(x.held(x.tokenStart(), x.tokenEnd()), doc.mid(x.tokenStart(), x.tokenEnd() - x.tokenStart()));
    }
    const std::vector<std::string> expected{"0:<a x=\"1\">", "2:\xD0\xB6", "0:<b/>", "1:", "0:<c>", "2:&amp;", "1:</c>", "1:</a>"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(x.documentStart(), 3);
}
