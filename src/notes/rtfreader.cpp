/*
 * Reads RTF bytes in one linear pass into an RtfContent, which holds the text with paragraph
 * marks, runs of styles, paragraph properties, and the font and colour tables. DocumentBuilder
 * then cuts that content into a NotesDocument. Parser keeps a stack of Group states, pushed at "{"
 * and popped at "}", so each group's destination, character and paragraph properties revert when
 * it closes. Control words, looked up in wordTable, either change the current group, fill a table,
 * or emit characters. Text bytes wait in a buffer and are decoded together in the current font's
 * code page whenever a control, brace or tab flushes them. RtfReader's limits on text, paragraphs,
 * runs and group depth cap the reading and set truncated.
 */
#include "notes/rtfreader.h"

#include <QHash>
#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Paragraphs are kept apart by U+2029 in the collected text, line breaks are U+2028;
// neither can come from the document's own characters (see appendText()).
constexpr char16_t ParagraphMark = 0x2029;
constexpr char16_t LineMark = 0x2028;

constexpr int MaxWordLength = 32; // longer control words are nobody's
// Numeric parameters saturate here, so that a value and its negation both fit an int:
// "\li99999999999" reads as 1000000000.
constexpr qint64 MaxParameter = 1000000000;
constexpr int MaxFonts = 4096;
constexpr int MaxColours = 4096;
constexpr int MaxFontNameBytes = 256;
constexpr int MaxUnicodeSkip = 64;

// Where a group's text bytes go: into the visible text, nowhere, into the name of the font being
// read, or into the colour table, where only the semicolons count.
enum class Dest : quint8 { Text, Skip, FontTable, ColourTable };

// The character state of a group. Equal states share one style index, so every field compared here
// must also be hashed below.
struct CharProps
{
    qint32 font = -1; // -1: the document's default font
    // Half-points: 24 is 12 points, the same as NotesCharFormat's default.
    qint32 halfPoints = 24;
    qint32 foreground = 0; // colour table index; 0 and unknown indexes are "auto"
    qint32 background = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    qint8 vertical = 0; // 1 superscript, 2 subscript
    bool operator==(const CharProps &) const = default;
};

// QHash finds this overload by argument-dependent lookup. It hashes every field that operator==
// compares, so that equal states always land together.
size_t qHash(const CharProps &p, size_t seed = 0)
{
    return qHashMulti(seed, p.font, p.halfPoints, p.foreground, p.background, p.bold, p.italic, p.underline, p.strike,
                      p.hidden, p.vertical);
}

// The paragraph state of a group, which \pard resets.
struct ParaProps
{
    qint8 align = 0; // 0 left, 1 centre, 2 right, 3 justified
    qint32 left = 0; // twips
    qint32 first = 0;
    qint32 right = 0;
    qint32 before = 0;
    qint32 after = 0;
};

struct Group
{
    Dest dest = Dest::Text;
    qint32 unicodeSkip = 1; // \ucN
    CharProps ch;
    ParaProps para;
};

// A font table entry as read. A charset of -1 means no \fcharset was given. charFormat treats
// family 1 or pitch 1 as a fixed-pitch font.
struct FontEntry
{
    int charset = -1;
    int codePage = 0;  // \cpg; 0 when absent
    quint8 family = 0; // 1 modern (fixed pitch)
    int pitch = 0;
    QByteArray rawName;
};

// Each control word the parser acts on. Words missing from wordTable are ignored.
enum class Word : quint16 {
    Unknown,
    // destinations
    Rtf,
    FontTable,
    ColourTable,
    Skip,
    // document
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    DefFont,
    // font and colour tables
    Font,
    FontCharset,
    FontCodePage,
    FontModern,
    FontPitch,
    Red,
    Green,
    Blue,
    // characters
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    StrikeDouble,
    Hidden,
    FontSize,
    ColourFore,
    ColourBack,
    Super,
    Sub,
    NoSuperSub,
    UnicodeSkip,
    Unicode,
    Bin,
    // paragraphs
    Par,
    Pard,
    Line,
    Tab,
    Page,
    Sect,
    Cell,
    Row,
    AlignLeft,
    AlignCentre,
    AlignRight,
    AlignJustify,
    LeftIndent,
    FirstIndent,
    RightIndent,
    SpaceBefore,
    SpaceAfter,
    // single characters
    EmDash,
    EnDash,
    Bullet,
    LQuote,
    RQuote,
    LDblQuote,
    RDblQuote,
    EmSpace,
    EnSpace,
    QmSpace,
    Zwj,
    Zwnj,
};

// The table is built once, on the first call. Its keys are string_views of string literals, which
// live as long as the program.
const std::unordered_map<std::string_view, Word> &wordTable()
{
    static const std::unordered_map<std::string_view, Word> table = [] {
        std::unordered_map<std::string_view, Word> t{
            {"rtf", Word::Rtf},
            {"urtf", Word::Rtf},
            {"fonttbl", Word::FontTable},
            {"colortbl", Word::ColourTable},
            {"ansi", Word::Ansi},
            {"mac", Word::Mac},
            {"pc", Word::Pc},
            {"pca", Word::Pca},
            {"ansicpg", Word::AnsiCpg},
            {"deff", Word::DefFont},
            {"f", Word::Font},
            {"fcharset", Word::FontCharset},
            {"cpg", Word::FontCodePage},
            {"fmodern", Word::FontModern},
            {"fprq", Word::FontPitch},
            {"red", Word::Red},
            {"green", Word::Green},
            {"blue", Word::Blue},
            {"plain", Word::Plain},
            {"b", Word::Bold},
            {"i", Word::Italic},
            {"ul", Word::Underline},
            {"ulnone", Word::UnderlineNone},
            {"strike", Word::Strike},
            {"striked", Word::StrikeDouble},
            {"v", Word::Hidden},
            {"fs", Word::FontSize},
            {"cf", Word::ColourFore},
            {"cb", Word::ColourBack},
            {"highlight", Word::ColourBack},
            {"chcbpat", Word::ColourBack},
            {"super", Word::Super},
            {"sub", Word::Sub},
            {"nosupersub", Word::NoSuperSub},
            {"uc", Word::UnicodeSkip},
            {"u", Word::Unicode},
            {"bin", Word::Bin},
            {"par", Word::Par},
            {"pard", Word::Pard},
            {"line", Word::Line},
            {"tab", Word::Tab},
            {"page", Word::Page},
            {"sect", Word::Sect},
            {"column", Word::Page},
            {"cell", Word::Cell},
            {"nestcell", Word::Cell},
            {"row", Word::Row},
            {"nestrow", Word::Row},
            {"ql", Word::AlignLeft},
            {"qc", Word::AlignCentre},
            {"qr", Word::AlignRight},
            {"qj", Word::AlignJustify},
            {"qd", Word::AlignJustify},
            {"li", Word::LeftIndent},
            {"fi", Word::FirstIndent},
            {"ri", Word::RightIndent},
            {"sb", Word::SpaceBefore},
            {"sa", Word::SpaceAfter},
            {"emdash", Word::EmDash},
            {"endash", Word::EnDash},
            {"bullet", Word::Bullet},
            {"lquote", Word::LQuote},
            {"rquote", Word::RQuote},
            {"ldblquote", Word::LDblQuote},
            {"rdblquote", Word::RDblQuote},
            {"emspace", Word::EmSpace},
            {"enspace", Word::EnSpace},
            {"qmspace", Word::QmSpace},
            {"zwj", Word::Zwj},
            {"zwnj", Word::Zwnj},
        };
        // Every underline style is an underline.
        for (const char *w : {"uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
                              "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.emplace(w, Word::Underline);
        // Destinations whose text is not part of the visible document. Those written
        // with "\*" in front are skipped anyway; these are the ones that come without.
        for (const char *w : {"stylesheet",
                              "info",
                              "pict",
                              "header",
                              "headerl",
                              "headerr",
                              "headerf",
                              "footer",
                              "footerl",
                              "footerr",
                              "footerf",
                              "footnote",
                              "ftnsep",
                              "ftnsepc",
                              "ftncn",
                              "aftnsep",
                              "aftnsepc",
                              "aftncn",
                              "annotation",
                              "atnid",
                              "atnauthor",
                              "atntime",
                              "atnref",
                              "atnicn",
                              "atrfstart",
                              "atrfend",
                              "comment",
                              "author",
                              "operator",
                              "title",
                              "subject",
                              "keywords",
                              "doccomm",
                              "company",
                              "manager",
                              "category",
                              "hlinkbase",
                              "creatim",
                              "revtim",
                              "printim",
                              "buptim",
                              "xe",
                              "tc",
                              "txe",
                              "rxe",
                              "private",
                              "template",
                              "datafield",
                              "objdata",
                              "objclass",
                              "objname",
                              "objalias",
                              "objsect",
                              "objitem",
                              "objtime",
                              "fldinst",
                              "filetbl",
                              "listtable",
                              "listoverridetable",
                              "revtbl",
                              "rsidtbl",
                              "nonshppict",
                              "nonesttables",
                              "pn",
                              "pntxta",
                              "pntxtb",
                              "themedata",
                              "colorschememapping",
                              "latentstyles",
                              "datastore",
                              "xmlnstbl",
                              "generator",
                              "userprops",
                              "docvar",
                              "bkmkstart",
                              "bkmkend",
                              "falt",
                              "panose",
                              "fname",
                              "pgdsctbl",
                              "mmathPr",
                              "shpinst",
                              "sp",
                              "sn",
                              "sv",
                              "background"})
            t.emplace(w, Word::Skip);
        return t;
    }();
    return table;
}

// Symbol fonts have no code page; see decodeSymbol().
constexpr int SymbolCodePage = -2;

// Maps a \fcharset value to a code page. Value 1 and any unlisted value fall back to the
// document's code page; value 2 marks a symbol font.
int codePageOfCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 0:
        return 1252;
    case 1:
        return documentCodePage;
    case 2:
        return SymbolCodePage;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return documentCodePage;
    }
}

// The code pages that documents name and that have a decoder. Anything else reads as
// windows-1252, so that a document cannot make the reader set up decoders without end.
int knownCodePage(int codePage)
{
    switch (codePage) {
    case SymbolCodePage:
    case 437:
    case 737:
    case 775:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 862:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 10000:
    case 10007:
    case 20127:
    case 20866:
    case 21866:
    case 65001:
        return codePage;
    default:
        // Two ranges are accepted whole: 1250 to 1258, and 28591 to 28606, which
        // decoderForCodePage turns into windows- and ISO-8859- names.
        if ((codePage >= 1250 && codePage <= 1258) || (codePage >= 28591 && codePage <= 28606))
            return codePage;
        return 1252;
    }
}

// An explicit \cpg wins, then the charset, then the document's code page, and each result passes
// through knownCodePage. Example: \cpg0 with \fcharset0 skips the \cpg, because it is not above 0,
// and reads as 1252.
int codePageOfFont(const FontEntry &font, int documentCodePage)
{
    if (font.codePage > 0)
        return knownCodePage(font.codePage);
    if (font.charset < 0)
        return knownCodePage(documentCodePage);
    return knownCodePage(codePageOfCharset(font.charset, documentCodePage));
}

// Up to two names are tried for each code page, and windows-1252 is used when neither gives a
// valid decoder. Example: 28595 gives "ISO-8859-5", 1251 gives "windows-1251", and 437 tries
// "IBM437" and then "cp437". The decoders are stateless, so each decode call starts fresh and no
// partial character carries over from one flush to the next.
QStringDecoder decoderForCodePage(int codePage)
{
    const auto stateless = QStringDecoder::Flag::Stateless;
    auto tryName = [&](const QByteArray &name) { return QStringDecoder(name.constData(), stateless); };
    QByteArray names[2];
    switch (codePage) {
    case 932:
        names[0] = "windows-31j";
        names[1] = "Shift_JIS";
        break;
    case 936:
        names[0] = "GBK";
        break;
    case 949:
        names[0] = "windows-949";
        names[1] = "EUC-KR";
        break;
    case 950:
        names[0] = "Big5";
        break;
    case 10000:
        names[0] = "macintosh";
        break;
    case 10007:
        names[0] = "x-mac-cyrillic";
        break;
    case 20127:
        names[0] = "US-ASCII";
        break;
    case 20866:
        names[0] = "KOI8-R";
        break;
    case 21866:
        names[0] = "KOI8-U";
        break;
    case 65001:
        names[0] = "UTF-8";
        break;
    default:
        if (codePage >= 28591 && codePage <= 28606)
            names[0] = "ISO-8859-" + QByteArray::number(codePage - 28590);
        else if (codePage >= 1250 && codePage <= 1258) // also 874 below
            names[0] = "windows-" + QByteArray::number(codePage);
        else if (codePage > 0) {
            names[0] = "IBM" + QByteArray::number(codePage);
            names[1] = "cp" + QByteArray::number(codePage);
        }
    }
    // 874 falls to the default branch, which sets "IBM874" and "cp874". The first is replaced
    // here, so "windows-874" is tried before "cp874".
    if (codePage == 874)
        names[0] = "windows-874";
    for (const QByteArray &n : names) {
        if (n.isEmpty())
            continue;
        QStringDecoder d = tryName(n);
        if (d.isValid())
            return d;
    }
    return QStringDecoder("windows-1252", stateless);
}

// One decoder for each code page in use.
class DecoderCache
{
public:
    QStringDecoder &operator()(int codePage)
    {
        auto it = m_decoders.find(codePage);
        if (it == m_decoders.end())
            it = m_decoders.emplace(codePage, decoderForCodePage(codePage)).first;
        return it->second;
    }

private:
    std::unordered_map<int, QStringDecoder> m_decoders;
};

// Symbol and Wingdings fonts draw their own pictures for byte values; the one that
// matters in notes is the list bullet.
QString decodeSymbol(QByteArrayView bytes)
{
    // Each byte other than the two bullets becomes the Unicode character of the same value.
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        const uchar b = uchar(c);
        if (b == 0xB7)
            s += QChar(0x2022);
        else if (b == 0xA7)
            s += QChar(0x25AA);
        else
            s += QChar(b);
    }
    return s;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Correct only for a character that isHexDigit accepts; any other letter would give a wrong value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// What a document holds, collected in one pass and shown or printed afterwards.
struct RtfContent
{
    QString text; // paragraphs apart by ParagraphMark
    struct Run
    {
        qsizetype start;
        int style;
    };
    std::vector<Run> runs; // ascending starts; the first starts at 0 when text exists
    std::vector<CharProps> styles;
    std::vector<ParaProps> paras; // one per paragraph of text
    QHash<int, FontEntry> fonts;
    // Set by \deff; -1 until then. A group's font of -1 is looked up as this one.
    int defaultFont = -1;
    // Changed by \ansi, \mac, \pc, \pca and \ansicpg; windows-1252 until then.
    int documentCodePage = 1252;
    // One entry per semicolon of the colour table. Index 0 is never used for a colour (see
    // DocumentBuilder::colour()).
    std::vector<std::optional<NotesColour>> colours; // none: "auto"
    bool truncated = false;
};

namespace {

// Walks the bytes once, with the group stack and its counters deciding whether each byte becomes
// text, table data, or nothing. Everything it keeps goes into the RtfContent it was given.
class Parser
{
public:
    // With untilShown, the reading stops as soon as the document is known to show
    // something (see RtfReader::showsText()).
    Parser(QByteArrayView data, RtfContent &out, bool untilShown = false)
        : m_p(data.data()), m_end(data.data() + data.size()), m_out(out), m_untilShown(untilShown)
    {}

    void run();

private:
    // input
    void readControl();
    void readHexByte();
    void readSymbol(char c);
    void readWord();
    void controlWord(std::string_view word, bool hasParam, int param);
    void controlSymbol(char c);
    void textBytes(const char *begin, const char *end);
    void openGroup();
    void closeGroup();

    // output
    void flushBytes();
    void appendText(QStringView s);
    void emitChar(char32_t c);
    void emitUnicode(int value);
    void resolveSurrogate();
    void endParagraph();
    void endParagraphIfStarted();
    void stopIfShown();
    void finishFont();
    void finishColour();
    int codePageOfFont(int font) const;
    // skipping() drops bytes outright. emitting() is stricter: a character is output only in a
    // text destination that is not hidden, with room left and no overflowing groups.
    bool skipping() const { return m_overflow > 0 || m_cur.dest == Dest::Skip; }
    bool emitting() const { return m_overflow == 0 && m_cur.dest == Dest::Text && !m_cur.ch.hidden && !m_done; }

    const char *m_p;
    const char *m_end;
    RtfContent &m_out;

    std::vector<Group> m_stack;
    Group m_cur;
    // While this is above 0, skipping() is true, so anything inside too deep a nesting is lost.
    int m_overflow = 0; // groups opened beyond MaxGroupDepth, all skipped
    // The first "{" is the document's own group. Its closing brace empties the stack and ends the
    // reading.
    bool m_started = false;
    // Set by the closing brace, the length or paragraph cap, or, with untilShown, by the first
    // text that shows.
    bool m_done = false;
    const bool m_untilShown;

    QByteArray m_bytes;     // text bytes waiting to be decoded together
    int m_skip = 0;         // characters still to skip after \uN
    // Cells are counted and come out as tabs only before later text, so a row's trailing \cell
    // adds no tab.
    int m_pendingCells = 0; // cell separators waiting for the next content
    char16_t m_highSurrogate = 0;
    // Lets \page and \sect end a paragraph only when something stands in it.
    bool m_paraHasContent = false;
    // readWord compares this with the position of a word's backslash to tell a word written
    // directly after "\*".
    const char *m_afterStar = nullptr; // just after the last "\*"
    // The last paragraph is ended by no \par, so run() takes its properties from here.
    ParaProps m_lastPara;              // of the paragraph that received text last

    int m_fontNumber = 0; // font table entry being read
    bool m_inFont = false;
    FontEntry m_font;
    // -1 means the component was not given in the current colour entry.
    int m_red = -1, m_green = -1, m_blue = -1;

    // Maps each distinct character state to its index in m_out.styles, so that a repeated state
    // reuses that index.
    QHash<CharProps, int> m_styleIndex;
    DecoderCache m_decoder;
};

// Dispatches on each byte: braces open and close groups, backslashes start controls, and anything
// else is text, skipped data or a fallback character. Line ends in RTF are never text. At the end,
// the open buffer and surrogate are settled and the last paragraph is recorded.
void Parser::run()
{
    // Skip what comes before the document's first brace (byte-order mark, blanks).
    while (m_p < m_end && *m_p != '{')
        ++m_p;
    m_stack.reserve(64);
    while (m_p < m_end && !m_done) {
        const char c = *m_p;
        if (c == '{') {
            ++m_p;
            openGroup();
        } else if (c == '}') {
            ++m_p;
            closeGroup();
        } else if (c == '\\') {
            readControl();
        } else if (c == '\r' || c == '\n') {
            ++m_p;
        } else if (skipping()) {
            // Pictures and other skipped data: run to the next brace or backslash.
            const char *q = m_p + 1;
            while (q < m_end && *q != '{' && *q != '}' && *q != '\\')
                ++q;
            m_p = q;
        } else if (m_skip > 0) {
            ++m_p;
            --m_skip;
        } else {
            // Text, in pieces small enough that the length cap stops the reading soon.
            const char *q = m_p + 1;
            // At most 64 KiB are passed to textBytes at once, so that a flush past the length cap
            // comes soon and sets m_done.
            const char *stop = m_end - m_p > 65536 ? m_p + 65536 : m_end;
            while (q < stop && *q != '{' && *q != '}' && *q != '\\' && *q != '\r' && *q != '\n' && *q != ';')
                ++q;
            textBytes(m_p, q);
            m_p = q;
        }
    }
    flushBytes();
    resolveSurrogate();
    // A font entry still open at the end of the data is kept.
    if (m_inFont)
        finishFont();
    // paras holds one entry per paragraph mark, so the text after the last mark needs one more.
    // Example: "a\par b" gives the text "a", a mark, "b", and two entries.
    if (!m_out.text.isEmpty() || !m_out.paras.empty())
        m_out.paras.push_back(m_lastPara);
    // A final paragraph mark ends the last paragraph; it does not open an empty one.
    if (m_out.text.endsWith(QChar(ParagraphMark))) {
        m_out.text.chop(1);
        m_out.paras.pop_back();
    }
    // A run can start at or past the end once the final mark is chopped, or when the cap left
    // nothing to append. Such runs cover no text.
    while (!m_out.runs.empty() && m_out.runs.back().start >= m_out.text.size())
        m_out.runs.pop_back();
    // Example: "{\rtf1\par}" leaves only a mark. It is chopped, the text is empty, and the single
    // remaining entry goes, so the document is empty.
    if (m_out.text.isEmpty())
        m_out.paras.clear();
}

void Parser::openGroup()
{
    // Bytes waiting are decoded before the state changes, so they use the font they were written
    // in. A count of fallback characters does not cross a brace.
    flushBytes();
    m_skip = 0;
    if (!m_started) {
        m_started = true;
        m_stack.push_back(m_cur); // the state outside the document
        return;
    }
    // Past MaxGroupDepth, groups are only counted and not pushed, and their closing braces only
    // count down.
    if (m_overflow > 0 || int(m_stack.size()) >= RtfReader::MaxGroupDepth) {
        ++m_overflow;
        return;
    }
    m_stack.push_back(m_cur);
}

void Parser::closeGroup()
{
    // As in openGroup, pending bytes decode with the state of the group that is closing.
    flushBytes();
    m_skip = 0;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (m_stack.empty()) {
        m_done = true;
        return;
    }
    // A font entry without its closing semicolon ends with its group.
    if (m_cur.dest == Dest::FontTable && m_inFont)
        finishFont();
    m_cur = m_stack.back();
    m_stack.pop_back();
    if (m_stack.empty())
        m_done = true; // the document's own closing brace
}

// A backslash at the very end of the data is dropped.
void Parser::readControl()
{
    ++m_p; // the backslash
    if (m_p >= m_end)
        return;
    const char c = *m_p;
    if (c == '\'')
        readHexByte();
    else if (!isLetter(c))
        readSymbol(c);
    else
        readWord();
}

// \'hh: one byte of text in the document's code page.
void Parser::readHexByte()
{
    // Up to two hex digits are read, so "\'4x" gives the byte 4 followed by text "x". With no
    // digit, nothing is emitted. The digits are consumed before any skip test.
    ++m_p;
    int value = 0;
    int digits = 0;
    while (digits < 2 && m_p < m_end && isHexDigit(*m_p)) {
        value = value * 16 + hexValue(*m_p);
        ++m_p;
        ++digits;
    }
    if (skipping())
        return;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (digits == 0)
        return;
    // The byte joins the buffer, so that a double-byte character written as two "\'hh" escapes
    // decodes as one character.
    const char byte = char(value);
    textBytes(&byte, &byte + 1);
}

// A backslash and one character that is no letter: a literal or a control symbol.
void Parser::readSymbol(char c)
{
    // The character after the backslash is consumed even when it is skipped or counts as a
    // fallback character.
    ++m_p;
    if (skipping())
        return;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (c == '\\' || c == '{' || c == '}') {
        // Literal characters; they may be the second byte of a double-byte
        // character, so they join the bytes waiting to be decoded.
        textBytes(&c, &c + 1);
        return;
    }
    // Bytes already waiting are decoded before the control symbol adds its own character, keeping
    // the order of the text.
    flushBytes();
    controlSymbol(c);
}

// A control word with its optional numeric parameter.
void Parser::readWord()
{
    // A word is a run of letters, with an optional "-" that counts only when a digit follows, then
    // digits. One space after it belongs to the control word. Example: in "\fs-x" the "-" is left
    // as text and \fs has no parameter.
    const char *wordBegin = m_p;
    while (m_p < m_end && isLetter(*m_p))
        ++m_p;
    const std::string_view word(wordBegin, size_t(m_p - wordBegin));
    bool negative = false;
    bool hasParam = false;
    qint64 param = 0;
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && *(m_p + 1) >= '0' && *(m_p + 1) <= '9') {
        negative = true;
        ++m_p;
    }
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
        hasParam = true;
        // Once the parameter reaches 1000000000 no more digits are added, so the qint64 cannot
        // overflow before the clamp below.
        if (param < MaxParameter)
            param = param * 10 + (*m_p - '0');
        ++m_p;
    }
    param = std::min(param, MaxParameter);
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    const int value = int(negative ? -param : param);

    flushBytes();
    // \bin is handled before the overflow and skip tests, so its raw bytes are always jumped over.
    // A count larger than the data is cut to what remains. It also counts as one fallback
    // character.
    if (word == "bin") {
        // Raw binary data follows; it is never text, wherever it stands.
        const qint64 n = hasParam ? std::max<qint64>(value, 0) : 0;
        m_p += std::min<qint64>(n, m_end - m_p);
        if (m_skip > 0)
            --m_skip;
        return;
    }
    if (m_overflow > 0)
        return;
    if (m_skip > 0 && !skipping()) {
        --m_skip;
        return;
    }
    if (word.size() > size_t(MaxWordLength))
        return;
    // This matches only when "\nesttableprops" comes directly after "\*". It restores the
    // enclosing group's destination, which undoes the skip that "\*" set.
    if (wordBegin - 1 == m_afterStar && word == "nesttableprops" && !m_stack.empty()) {
        // A nested table row's properties end with the row's end, which must show;
        // some writers put the row's cells in there too.
        m_cur.dest = m_stack.back().dest;
        return;
    }
    controlWord(word, hasParam, value);
}

void Parser::controlSymbol(char c)
{
    switch (c) {
    // The whole current group becomes skipped, not just the next word. Recording the position lets
    // readWord recognise a word right after it.
    case '*':
        m_cur.dest = Dest::Skip;
        m_afterStar = m_p;
        break;
    case '~':
        if (emitting())
            emitChar(0x00A0);
        break;
    case '_':
        if (emitting())
            emitChar(0x2011);
        break;
    case '\r':
    case '\n':
        // A backslash before a line end is a paragraph mark (TextEdit writes these).
        if (emitting())
            endParagraph();
        break;
    case '\t':
        if (emitting())
            emitChar('\t');
        break;
    default:
        break; // \- optional hyphen, \: index entries, \| formulas, unknown symbols
    }
}

// Looks up the word, then changes a destination or the document's code page, fills the font or
// colour table, sets character and paragraph properties, and emits characters last. A flag with no
// parameter or a nonzero one is on, so "\b" and "\b1" set bold while "\b0" clears it.
void Parser::controlWord(std::string_view word, bool hasParam, int value)
{
    const auto &table = wordTable();
    const auto it = table.find(word);
    if (it == table.end())
        return;
    const Word w = it->second;
    const bool on = !hasParam || value != 0;
    const Dest dest = m_cur.dest;
    if (dest == Dest::Skip)
        return;

    switch (w) {
    case Word::Unknown:
    case Word::Rtf:
        return;
    case Word::Skip:
        m_cur.dest = Dest::Skip;
        return;
    case Word::FontTable:
        m_cur.dest = Dest::FontTable;
        m_inFont = false;
        return;
    case Word::ColourTable:
        m_cur.dest = Dest::ColourTable;
        m_red = m_green = m_blue = -1;
        return;
    case Word::Ansi:
        m_out.documentCodePage = 1252;
        return;
    case Word::Mac:
        m_out.documentCodePage = 10000;
        return;
    case Word::Pc:
        m_out.documentCodePage = 437;
        return;
    case Word::Pca:
        m_out.documentCodePage = 850;
        return;
    case Word::AnsiCpg:
        // UTF-16 code pages are ignored, because text bytes are decoded one code page at a time.
        // Other values are checked only later, by knownCodePage, which reads unknown ones as 1252.
        if (hasParam && value > 0 && value != 1200 && value != 1201)
            m_out.documentCodePage = value;
        return;
    case Word::DefFont:
        if (hasParam)
            m_out.defaultFont = value;
        return;
    default:
        break;
    }

    if (dest == Dest::FontTable) {
        switch (w) {
        case Word::Font:
            // A new \f ends an entry whose semicolon was missing.
            if (m_inFont)
                finishFont();
            m_inFont = true;
            m_fontNumber = value;
            m_font = FontEntry();
            break;
        case Word::FontCharset:
            m_font.charset = value;
            break;
        case Word::FontCodePage:
            m_font.codePage = value;
            break;
        case Word::FontModern:
            m_font.family = 1;
            break;
        case Word::FontPitch:
            m_font.pitch = value;
            break;
        default:
            break;
        }
        return;
    }
    if (dest == Dest::ColourTable) {
        // Example: "\red300" stores 255, and "\red-5" stores 0.
        const int component = std::clamp(value, 0, 255);
        if (w == Word::Red)
            m_red = component;
        else if (w == Word::Green)
            m_green = component;
        else if (w == Word::Blue)
            m_blue = component;
        return;
    }

    CharProps &ch = m_cur.ch;
    ParaProps &para = m_cur.para;
    // Indents and spaces are clamped, so "\li40000" stores 31680.
    auto twips = [&] { return std::clamp(value, -31680, 31680); };
    switch (w) {
    case Word::Font:
        ch.font = value;
        break;
    case Word::Plain:
        // \plain resets every character property, including the font to -1 and hidden to off.
        ch = CharProps();
        break;
    case Word::Bold:
        ch.bold = on;
        break;
    case Word::Italic:
        ch.italic = on;
        break;
    case Word::Underline:
        ch.underline = on;
        break;
    case Word::UnderlineNone:
        ch.underline = false;
        break;
    case Word::Strike:
    case Word::StrikeDouble:
        ch.strike = on;
        break;
    case Word::Hidden:
        ch.hidden = on;
        break;
    case Word::FontSize:
        // A missing or non-positive size gives the default of 24, and larger sizes are capped at
        // 3276.
        ch.halfPoints = (hasParam && value > 0) ? std::min(value, 3276) : 24;
        break;
    case Word::ColourFore:
        // A negative index becomes 0, which is "auto".
        ch.foreground = std::max(value, 0);
        break;
    case Word::ColourBack:
        ch.background = std::max(value, 0);
        break;
    case Word::Super:
        ch.vertical = 1;
        break;
    case Word::Sub:
        ch.vertical = 2;
        break;
    case Word::NoSuperSub:
        ch.vertical = 0;
        break;
    case Word::UnicodeSkip:
        m_cur.unicodeSkip = std::clamp(value, 0, MaxUnicodeSkip);
        break;
    case Word::Unicode:
        if (emitting())
            emitUnicode(value);
        // The fallback count is set even when nothing is emitted, so hidden text also drops its
        // fallback characters.
        m_skip = m_cur.unicodeSkip;
        break;
    case Word::Pard:
        para = ParaProps();
        break;
    case Word::AlignLeft:
        para.align = 0;
        break;
    case Word::AlignCentre:
        para.align = 1;
        break;
    case Word::AlignRight:
        para.align = 2;
        break;
    case Word::AlignJustify:
        para.align = 3;
        break;
    case Word::LeftIndent:
        para.left = twips();
        break;
    case Word::FirstIndent:
        para.first = twips();
        break;
    case Word::RightIndent:
        para.right = twips();
        break;
    case Word::SpaceBefore:
        para.before = twips();
        break;
    case Word::SpaceAfter:
        para.after = twips();
        break;
    default:
        break;
    }
    // The properties above change even in hidden or capped text. Only the structural words and
    // characters below depend on emitting().
    if (!emitting())
        return;
    switch (w) {
    case Word::Par:
        endParagraph();
        break;
    case Word::Row:
        // Example: "a\cell b\cell\row" gives "a", a tab and "b", then a paragraph mark, because
        // the last pending cell is dropped.
        m_pendingCells = 0;
        endParagraph();
        break;
    case Word::Page:
    case Word::Sect:
        // A \page or \sect right after \par adds no empty paragraph.
        endParagraphIfStarted();
        break;
    case Word::Cell:
        // A cell marks the paragraph as started, so a later \page ends it even with no text after
        // the cell.
        resolveSurrogate();
        ++m_pendingCells;
        m_paraHasContent = true;
        break;
    case Word::Line:
        emitChar(LineMark);
        break;
    case Word::Tab:
        emitChar('\t');
        break;
    case Word::EmDash:
        emitChar(0x2014);
        break;
    case Word::EnDash:
        emitChar(0x2013);
        break;
    case Word::Bullet:
        emitChar(0x2022);
        break;
    case Word::LQuote:
        emitChar(0x2018);
        break;
    case Word::RQuote:
        emitChar(0x2019);
        break;
    case Word::LDblQuote:
        emitChar(0x201C);
        break;
    case Word::RDblQuote:
        emitChar(0x201D);
        break;
    case Word::EmSpace:
        emitChar(0x2003);
        break;
    case Word::EnSpace:
        emitChar(0x2002);
        break;
    case Word::QmSpace:
        emitChar(0x2005);
        break;
    case Word::Zwj:
        emitChar(0x200D);
        break;
    case Word::Zwnj:
        emitChar(0x200C);
        break;
    default:
        break;
    }
}

// Sends bytes to the current destination: font names up to each semicolon, colour entries at each
// semicolon, or the buffer of visible text. Tabs are emitted at once and other control bytes are
// dropped.
void Parser::textBytes(const char *begin, const char *end)
{
    if (m_overflow > 0 || m_done)
        return;
    switch (m_cur.dest) {
    case Dest::Skip:
        return;
    case Dest::FontTable:
        for (const char *q = begin; q < end; ++q) {
            if (*q == ';') {
                if (m_inFont)
                    finishFont();
            } else if (m_inFont && m_font.rawName.size() < MaxFontNameBytes) {
                m_font.rawName.append(*q);
            }
        }
        return;
    case Dest::ColourTable:
        for (const char *q = begin; q < end; ++q)
            if (*q == ';')
                finishColour();
        return;
    case Dest::Text:
        break;
    }
    // Hidden text is dropped here, before it reaches the buffer.
    if (m_cur.ch.hidden)
        return;
    for (const char *q = begin; q < end;) {
        if (*q == '\t') {
            // Bytes before the tab are decoded first, so the tab lands in its place in the text.
            flushBytes();
            emitChar('\t');
            ++q;
            continue;
        }
        // Control bytes other than the tab are dropped. CR and LF never reach this point, because
        // run() stops text at them.
        if (uchar(*q) < 0x20) {
            ++q;
            continue;
        }
        const char *r = q + 1;
        while (r < end && uchar(*r) >= 0x20)
            ++r;
        m_bytes.append(q, r - q);
        q = r;
    }
    // Nothing after the length cap is kept: stop collecting when it is reached.
    if (m_bytes.size() > RtfReader::MaxTextLength)
        flushBytes();
}

// A font of -1 means the default font. A number missing from the font table reads in the
// document's code page.
int Parser::codePageOfFont(int font) const
{
    if (font < 0)
        font = m_out.defaultFont;
    const auto it = m_out.fonts.constFind(font);
    if (it == m_out.fonts.cend())
        return knownCodePage(m_out.documentCodePage);
    return ::codePageOfFont(*it, m_out.documentCodePage);
}

void Parser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    // The buffer is taken and cleared before the test, so bytes that arrive after m_done are
    // discarded too.
    const QByteArray bytes = std::exchange(m_bytes, QByteArray());
    if (m_done)
        return;
    bool ascii = true;
    for (char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Bytes below 0x80 read the same as Latin-1, so no decoder is needed for them.
    if (ascii) {
        appendText(QString::fromLatin1(bytes));
        return;
    }
    // The code page comes from the font current at flush time. This is why every control, brace
    // and tab flushes first.
    const int codePage = codePageOfFont(m_cur.ch.font);
    if (codePage == SymbolCodePage) {
        appendText(decodeSymbol(bytes));
        return;
    }
    // A line end after the bytes makes a cut-off multi-byte character come out as a
    // replacement character rather than vanish; the bytes themselves hold no control
    // characters, so a control character in the result is a decoder's substitute.
    QString text = m_decoder(codePage).decode(bytes + '\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    // Any control character other than a tab that is left in the result is a decoder's substitute,
    // so it becomes U+FFFD.
    for (QChar &c : text)
        if (c.unicode() < 0x20 && c != u'\t')
            c = QChar(0xFFFD);
    appendText(text);
}

void Parser::resolveSurrogate()
{
    // A high surrogate not followed by its low half stands for nothing.
    if (m_highSurrogate == 0)
        return;
    m_highSurrogate = 0;
    const char16_t replacement = 0xFFFD;
    appendText(QStringView(&replacement, 1));
}

void Parser::emitUnicode(int value)
{
    if (value < 0)
        value += 65536;
    // Values outside 16 bits are dropped.
    if (value < 0 || value > 0xFFFF)
        return;
    char16_t c = char16_t(value);
    // Bullets of symbol fonts, written as their private-use code points.
    if (c == 0xF0B7)
        c = 0x2022;
    else if (c == 0xF0A7)
        c = 0x25AA;
    // A high surrogate waits for its low half. One that was already waiting becomes U+FFFD.
    if (QChar::isHighSurrogate(c)) {
        resolveSurrogate();
        m_highSurrogate = c;
        return;
    }
    // A low surrogate with no high half before it stands for U+FFFD.
    if (QChar::isLowSurrogate(c)) {
        if (m_highSurrogate == 0) {
            emitChar(0xFFFD);
            return;
        }
        const char16_t pair[2] = {m_highSurrogate, c};
        m_highSurrogate = 0;
        appendText(QStringView(pair, 2));
        return;
    }
    // Control characters other than the tab are dropped.
    if (c == '\t' || c >= 0x20)
        emitChar(c);
}

// Only the low 16 bits are kept, and every caller passes a character below U+10000.
void Parser::emitChar(char32_t c)
{
    const char16_t u = char16_t(c);
    appendText(QStringView(&u, 1));
}

// Adds text to the output in the current style. A waiting high surrogate becomes U+FFFD first, and
// pending cell tabs come before the text. The text is cut at the length cap, and its control and
// structural characters are replaced. Every character that reaches the text passes through here.
void Parser::appendText(QStringView s)
{
    if (s.isEmpty() || m_done)
        return;
    resolveSurrogate();
    if (m_pendingCells > 0) {
        // Cells of a table row come out separated by tabs.
        const QString tabs(std::exchange(m_pendingCells, 0), u'\t');
        appendText(tabs);
    }
    // The tabs may have filled the text to the cap.
    if (m_done)
        return;
    QString &text = m_out.text;
    // Records the paragraph properties of the latest text for the final paragraph in run().
    m_lastPara = m_cur.para;
    const int style = [&] {
        const auto found = m_styleIndex.constFind(m_cur.ch);
        if (found != m_styleIndex.cend())
            return *found;
        const int index = int(m_out.styles.size());
        m_out.styles.push_back(m_cur.ch);
        m_styleIndex.insert(m_cur.ch, index);
        return index;
    }();
    // A run starts only when the style changes and MaxRuns is not reached. After that, later text
    // keeps the last run's style. A run that still covers no text has its style replaced instead
    // of a new, empty run being added.
    if (m_out.runs.empty() || (m_out.runs.back().style != style && m_out.runs.size() < size_t(RtfReader::MaxRuns))) {
        if (!m_out.runs.empty() && m_out.runs.back().start == text.size())
            m_out.runs.back().style = style;
        else
            m_out.runs.push_back({text.size(), style});
    }
    // Text past MaxTextLength is cut off, which sets truncated and ends the reading.
    const qsizetype room = RtfReader::MaxTextLength - text.size();
    if (s.size() > room) {
        s = s.first(room);
        m_out.truncated = true;
        m_done = true;
    }
    const qsizetype from = text.size();
    text.append(s);
    // Characters that would change the document's structure, and control characters,
    // never come through as they are.
    char16_t *data = reinterpret_cast<char16_t *>(text.data());
    // Only the new characters are checked. Paragraph and line separators become LineMark, so that
    // only endParagraph ever inserts a ParagraphMark.
    for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t c = data[i];
        if (c < 0x20 && c != '\t')
            data[i] = ' ';
        else if (c == ParagraphMark || c == LineMark)
            data[i] = LineMark;
        else if (c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0xFFFE || c == 0xFFFF)
            data[i] = 0xFFFD;
    }
    m_paraHasContent = true;
    stopIfShown();
}

// Appends a paragraph mark and records the paragraph's properties. It drops pending cells, and
// stops the reading when the text or paragraph cap is reached.
void Parser::endParagraph()
{
    resolveSurrogate();
    m_pendingCells = 0;
    if (m_done)
        return;
    // The +1 counts the final paragraph that run() adds. With MaxParagraphs at N, at most N-1
    // marks are written, for N paragraphs in all.
    if (m_out.text.size() >= RtfReader::MaxTextLength || m_out.paras.size() + 1 >= size_t(RtfReader::MaxParagraphs)) {
        m_out.truncated = true;
        m_done = true;
        return;
    }
    m_out.text.append(QChar(ParagraphMark));
    m_out.paras.push_back(m_cur.para);
    m_lastPara = m_cur.para;
    m_paraHasContent = false;
    stopIfShown();
}

void Parser::stopIfShown()
{
    // A character shows, and so does a second paragraph: a final paragraph mark alone
    // opens none (see run()).
    const QString &text = m_out.text;
    if (m_untilShown && (text.size() >= 2 || (text.size() == 1 && text.front() != QChar(ParagraphMark))))
        m_done = true;
}

void Parser::endParagraphIfStarted()
{
    if (m_paraHasContent || m_pendingCells > 0)
        endParagraph();
}

// Later entries with the same number replace earlier ones. Past MaxFonts only new numbers are
// dropped, while numbers already known still update. Trailing spaces before the semicolon are
// removed.
void Parser::finishFont()
{
    m_inFont = false;
    if (m_out.fonts.size() >= MaxFonts && !m_out.fonts.contains(m_fontNumber))
        return;
    FontEntry font = std::exchange(m_font, FontEntry());
    while (!font.rawName.isEmpty() && font.rawName.back() == ' ')
        font.rawName.chop(1);
    m_out.fonts.insert(m_fontNumber, font);
}

void Parser::finishColour()
{
    if (m_out.colours.size() < size_t(MaxColours)) {
        // An entry with no component is "auto". In a partial entry a missing component is 0, so
        // "\red255;" gives (255, 0, 0).
        if (m_red < 0 && m_green < 0 && m_blue < 0)
            m_out.colours.emplace_back(std::nullopt);
        else
            m_out.colours.emplace_back(
                NotesColour{quint8(std::max(m_red, 0)), quint8(std::max(m_green, 0)), quint8(std::max(m_blue, 0))});
    }
    m_red = m_green = m_blue = -1;
}

// The document model of what the parser collected: the text cut into paragraphs, the
// runs into pieces of each, and each style in use as a character format of its own.
class DocumentBuilder
{
public:
    // Holds a reference to the content, which must outlive the builder.
    explicit DocumentBuilder(const RtfContent &content) : m_c(content) {}

    NotesDocument build()
    {
        NotesDocument doc;
        doc.truncated = m_c.truncated;
        // Only the styles that runs use become formats: a document may switch formats far
        // more often than the runs keep.
        std::vector<int> formatOfStyle(m_c.styles.size(), -1);
        auto formatIndex = [&](int style) {
            int &index = formatOfStyle[size_t(style)];
            if (index < 0) {
                index = int(doc.formats.size());
                doc.formats.push_back(charFormat(m_c.styles[size_t(style)]));
            }
            return index;
        };
        const QString &text = m_c.text;
        if (text.isEmpty())
            return doc;
        doc.paragraphs.reserve(m_c.paras.size());
        size_t run = 0;
        qsizetype start = 0;
        // run() records at least one paragraph for non-empty text. The max with 1 still makes at
        // least one pass, and the text is cut at each ParagraphMark.
        for (size_t para = 0; para < std::max<size_t>(m_c.paras.size(), 1); ++para) {
            qsizetype end = text.indexOf(QChar(ParagraphMark), start);
            if (end < 0)
                end = text.size();
            NotesParagraph &p = doc.paragraphs.emplace_back();
            if (para < m_c.paras.size())
                p.format = paragraphFormat(m_c.paras[para]);
            p.text = text.mid(start, end - start);
            // The runs that cover [start, end).
            while (run + 1 < m_c.runs.size() && m_c.runs[run + 1].start <= start)
                ++run;
            qsizetype pos = start;
            while (pos < end && run < m_c.runs.size()) {
                const qsizetype runEnd = run + 1 < m_c.runs.size() ? m_c.runs[run + 1].start : text.size();
                // A paragraph mark between runs splits a run, which yields one piece in each
                // paragraph.
                const qsizetype pieceEnd = std::min(end, runEnd);
                if (pieceEnd > pos)
                    p.runs.push_back({pieceEnd - pos, formatIndex(m_c.runs[run].style)});
                pos = pieceEnd;
                if (pos >= runEnd)
                    ++run;
            }
            // The last paragraph ends at the text's end and has no mark after it.
            if (end >= text.size())
                break;
            start = end + 1;
        }
        return doc;
    }

private:
    std::optional<NotesColour> colour(int index) const
    {
        // Index 0 and indexes outside the table give no colour, so the viewer uses its own.
        if (index > 0 && size_t(index) < m_c.colours.size())
            return m_c.colours[size_t(index)];
        return std::nullopt;
    }

    NotesCharFormat charFormat(const CharProps &p)
    {
        NotesCharFormat f;
        f.bold = p.bold;
        f.italic = p.italic;
        f.underline = p.underline;
        f.strike = p.strike;
        // Half-points are clamped to 2 through 800 and halved, so 24 gives 12 points and 3276
        // gives 400.
        f.pointSize = std::clamp(p.halfPoints, 2, 800) / 2.0;
        if (p.vertical == 1)
            f.position = NotesCharFormat::Position::Superscript;
        else if (p.vertical == 2)
            f.position = NotesCharFormat::Position::Subscript;
        f.foreground = colour(p.foreground);
        f.background = colour(p.background);
        // As in the parser, -1 stands for the document's default font. A font missing from the
        // table leaves the viewer's font.
        const int fontNumber = p.font < 0 ? m_c.defaultFont : p.font;
        const auto font = m_c.fonts.constFind(fontNumber);
        if (font != m_c.fonts.cend()) {
            f.fontFamily = fontName(fontNumber, *font);
            f.fixedPitch = font->family == 1 || font->pitch == 1;
        }
        return f;
    }

    // Font names are written in the font's own code page.
    QString fontName(int fontNumber, const FontEntry &font)
    {
        auto name = m_fontNames.constFind(fontNumber);
        if (name == m_fontNames.cend()) {
            const int codePage = codePageOfFont(font, m_c.documentCodePage);
            QString decoded;
            if (codePage == SymbolCodePage)
                decoded = QString::fromLatin1(font.rawName);
            else
                decoded = m_decoder(codePage).decode(font.rawName);
            name = m_fontNames.insert(fontNumber, decoded.trimmed());
        }
        return *name;
    }

    static NotesParagraphFormat paragraphFormat(const ParaProps &p)
    {
        NotesParagraphFormat f;
        switch (p.align) {
        case 1:
            f.alignment = NotesAlignment::Centre;
            break;
        case 2:
            f.alignment = NotesAlignment::Right;
            break;
        case 3:
            f.alignment = NotesAlignment::Justify;
            break;
        default:
            f.alignment = NotesAlignment::Left;
            break;
        }
        f.leftIndent = p.left;
        f.firstLineIndent = p.first;
        f.rightIndent = p.right;
        f.spaceBefore = p.before;
        f.spaceAfter = p.after;
        return f;
    }

    const RtfContent &m_c;
    QHash<int, QString> m_fontNames;
    DecoderCache m_decoder;
};

} // namespace

bool RtfReader::isRtf(QByteArrayView data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    data = data.sliced(i);
    return data.startsWith("{\\rtf") || data.startsWith("{\\urtf");
}

RtfReader::RtfReader(QByteArrayView data) : m_data(data) {}

RtfReader::~RtfReader() = default;

// Parses and builds once, on the first call. Later calls return the same document.
const NotesDocument &RtfReader::document()
{
    if (!m_document) {
        RtfContent content;
        Parser(m_data, content).run();
        m_document = std::make_unique<NotesDocument>(DocumentBuilder(content).build());
    }
    return *m_document;
}

bool RtfReader::truncated()
{
    return document().truncated;
}

QString RtfReader::plainText()
{
    return document().plainText();
}

// Parses only until something shows. A lone final paragraph mark is chopped by run(), so a
// document holding only "\par" shows nothing.
bool RtfReader::showsText(QByteArrayView data)
{
    RtfContent content;
    Parser(data, content, true).run();
    return !content.text.isEmpty();
}

// Font and colour tables count as hidden, like the skipped destinations, because their text never
// shows.
bool RtfReader::isHiddenDestination(std::string_view word)
{
    const auto &table = wordTable();
    const auto it = table.find(word);
    return it != table.end() &&
           (it->second == Word::Skip || it->second == Word::FontTable || it->second == Word::ColourTable);
}

// Parses the whole document, then joins its paragraphs into plain text.
QString rtfToPlainText(const QByteArray &data)
{
    return RtfReader(data).plainText();
}
