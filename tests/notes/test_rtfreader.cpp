// The RTF reader on documents as word processors write them, and on broken ones.

#include "notes/rtfreader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// WordPad (Windows 10), German: umlauts and sharp s as \'hh, bold and italic.
const QByteArray wordPadGerman = R"RTF({\rtf1\ansi\ansicpg1252\deff0\nouicompat\deflang1031{\fonttbl{\f0\fnil\fcharset0 Calibri;}}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang7 Gr\'fc\'dfe aus M\'fcnchen! \b Fett\b0  und \i kursiv\i0 .\par
Zweite Zeile\par
}
)RTF";

// Word 2016: style sheet, document information, theme data and the rest of its
// preamble, a centred heading, typographic quotes as \u with \'hh fallbacks.
const QByteArray wordDocument = R"RTF({\rtf1\adeflang1025\ansi\ansicpg1252\uc1\adeff31507\deff0\stshfdbch31505\stshfloch31506\stshfhich31506\stshfbi31507\deflang1031\deflangfe1031\themelang1031\themelangfe0\themelangcs0{\fonttbl{\f0\fbidi \froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}{\f34\fbidi \froman\fcharset1\fprq2{\*\panose 02040503050406030204}Cambria Math;}
{\f43\fbidi \fswiss\fcharset0\fprq2{\*\panose 020f0502020204030204}Calibri;}{\f37\fbidi \fnil\fcharset128\fprq1{\*\panose 020b0609070205080204}MS Gothic{\*\falt \'82\'6c\'82\'72 \'83\'53\'83\'56\'83\'62\'83\'4e};}}{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red255\green0\blue0;}{\*\defchp \fs22\loch\af31506\hich\af31506\dbch\af31505 }{\*\defpap \ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 }\noqfpromote {\stylesheet{\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs22\alang1025 \ltrch\fcs0 \fs22\lang1031\langfe1033\cgrid\langnp1031\langfenp1033 \snext0 \sqformat \spriority0 Normal;}{\*\cs10 \additive \ssemihidden \sunhideused \spriority1 Default Paragraph Font;}}
{\*\rsidtbl \rsid1249077\rsid9243131}{\mmathPr\mmathFont34\mbrkBin0\mbrkBinSub0\msmallFrac0\mdispDef1\mlMargin0\mrMargin0\mdefJc1\mwrapIndent1440\mintLim0\mnaryLim1}{\info{\title Missionsnotizen}{\author Anna}{\operator Anna}{\creatim\yr2020\mo5\dy4\hr10\min2}{\revtim\yr2020\mo5\dy4\hr10\min5}{\version2}{\edmins3}{\nofpages1}{\nofwords12}{\nofchars80}{\nofcharsws91}{\vern49}}{\*\xmlnstbl {\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}\paperw11906\paperh16838\margl1417\margr1417\margt1417\margb1134\gutter0\ltrsect 
\deftab708\widowctrl\ftnbj\aenddoc\hyphhotz425\trackmoves0\trackformatting1\donotembedsysfont1\relyonvml0\donotembedlingdata0\grfdocevents0\validatexml1\showplaceholdtext0\ignoremixedcontent0\saveinvalidxml0\showxmlerrors1\noxlattoyen
\expshrtn\noultrlspc\dntblnsbdb\nospaceforul\formshade\horzdoc\dgmargin\dghspace180\dgvspace180\dghorigin1417\dgvorigin1417\dghshow1\dgvshow1
\jexpand\viewkind1\viewscale100\pgbrdrhead\pgbrdrfoot\splytwnine\ftnlytwnine\htmautsp\nolnhtadjtbl\useltbaln\alntblind\lytcalctblwd\lyttblrtgr\lnbrkrule\nobrkwrptbl\snaptogridincell\allowfieldendsel\wrppunct
\asianbrkrule\rsidroot9243131\newtblstyruls\nogrowautofit\usenormstyforlist\noindnmbrts\felnbrelev\nocxsptable\indrlsweleven\noafcnsttbl\afelev\utinl\hwelev\spltpgpar\notcvasp\notbrkcnstfrctbl\notvatxbx\krnprsnet\cachedcolbal \nouicompat \fet0
{\*\wgrffmtfilter 2450}\nofeaturethrottle1\ilfomacatclnup0{\*\ftnsep \ltrpar \pard\plain \ltrpar\ql \li0\ri0\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs22\alang1025 \ltrch\fcs0 \fs22\lang1031\langfe1033\cgrid\langnp1031\langfenp1033 {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid9243131 \chftnsep 
\par }}{\*\ftnsepc \ltrpar \pard\plain \ltrpar\ql \li0\ri0\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs22\alang1025 \ltrch\fcs0 \fs22\lang1031\langfe1033\cgrid\langnp1031\langfenp1033 {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid9243131 \chftnsepc 
\par }}\ltrpar \sectd \ltrsect\linex0\headery708\footery708\colsx708\endnhere\sectlinegrid360\sectdefaultcl\sftnbj {\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang {\pntxta .}}{\*\pnseclvl2\pnucltr\pnstart1\pnindent720\pnhang {\pntxta .}}
{\header \ltrpar \pard\plain \ltrpar\s15\qr \li0\ri0\widctlpar\tqc\tx4536\tqr\tx9072\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs22\alang1025 \ltrch\fcs0 \fs22\lang1031\langfe1033\cgrid\langnp1031\langfenp1033 {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid9243131 Kopfzeile
\par }}
\pard\plain \ltrpar\qc \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0\pararsid9243131 \rtlch\fcs1 \af0\afs22\alang1025 \ltrch\fcs0 \fs22\lang1031\langfe1033\cgrid\langnp1031\langfenp1033 {\rtlch\fcs1 \ab\af0\afs32 \ltrch\fcs0 \b\fs32\cf2\insrsid9243131 Die Mission}{\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid9243131 
\par }\pard \ltrpar\qj \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0\pararsid9243131 {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid9243131 Stra\'dfe, \u8222\'84Zitat\u8220\'93 und 5 \u8364\'80.}{\rtlch\fcs1 \af0 \ltrch\fcs0 \ul\insrsid9243131 Unterstrichen}{\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid9243131  }{\rtlch\fcs1 \af0 \ltrch\fcs0 \strike\cf3\insrsid9243131 durch}{\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid9243131 
\par }{\*\themedata 504b030414000600080000002100e9de0fbfff0000001c020000130000005b436f6e74656e745f54797065735d2e78}
{\*\colorschememapping 3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38222073}
{\*\latentstyles\lsdstimax376\lsdlockeddef0\lsdsemihiddendef0\lsdunhideuseddef0\lsdqformatdef0\lsdprioritydef99{\lsdlockedexcept \lsdqformat1 \lsdpriority0 \lsdlocked0 Normal;}}
{\*\datastore 01050000020000001800000004d73000000000000000000000000000}}
)RTF";

// LibreOffice Writer: every non-ASCII character as \uN with a "?" fallback.
const QByteArray libreOffice = R"RTF({\rtf1\ansi\deff4\adeflang1025
{\fonttbl{\f0\froman\fprq2\fcharset0 Times New Roman;}{\f1\froman\fprq2\fcharset2 Symbol;}{\f2\fswiss\fprq2\fcharset0 Arial;}{\f3\froman\fprq2\fcharset0 Liberation Serif{\*\falt Times New Roman};}{\f4\fnil\fprq2\fcharset0 Noto Sans CJK SC;}}
{\colortbl;\red0\green0\blue0;\red128\green128\blue128;}
{\stylesheet{\s0\snext0\rtlch\af8\afs24\alang1081\ltrch\hich\af3\loch\widctlpar\hyphpar0\ltrpar\cf0\f3\fs24\lang1031\kerning1\dbch\af5\langfe2052 Normal;}
{\s15\sbasedon0\snext16\rtlch\af8\afs28\ltrch\hich\af2\loch\sb240\sa120\keepn\f2\fs28\dbch\af6 Heading;}
}{\*\generator LibreOffice/7.3.7.2$Linux_X86_64 LibreOffice_project/30$Build-2}{\info{\creatim\yr2023\mo3\dy1\hr12\min0}{\revtim\yr2023\mo3\dy1\hr12\min5}{\printim\yr0\mo0\dy0\hr0\min0}}{\*\userprops}\deftab709
\hyphauto1\viewscale100
{\*\pgdsctbl
{\pgdscno0\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn1134\margtsxn1134\margbsxn1134\pgdscnxt0 Default Page Style;}}
\formshade\paperh16838\paperw11906\margl1134\margr1134\margt1134\margb1134\sectd\sbknone\sftnnar\saftnnrlc\sectunlocked1\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn1134\margtsxn1134\margbsxn1134\ftnbj\ftnstart1\ftnrstcont\ftnnar\aenddoc\aftnrstcont\aftnstart1\aftnnrlc
{\*\ftnsep\chftnsep}\pgndec\pard\plain \s0\rtlch\af8\afs24\alang1081\ltrch\hich\af3\loch\widctlpar\hyphpar0\ltrpar\cf0\f3\fs24\lang1031\kerning1\dbch\af5\langfe2052\ql\ltrpar{\loch
Gr\u252\'3f\u223\'3fe \u8211\'3f Pr\u367\'3fvodce}
\par \pard\plain \s0\rtlch\af8\afs24\alang1081\ltrch\hich\af3\loch\widctlpar\hyphpar0\ltrpar\cf0\f3\fs24\lang1031\kerning1\dbch\af5\langfe2052\qr\ltrpar{\loch
\u26085\'3f\u26412\'3f\u35486\'3f}
\par }
)RTF";

// macOS TextEdit: paragraphs end with a backslash before the line end.
const QByteArray textEdit = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2511\n"
                            "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
                            "{\\colortbl;\\red255\\green255\\blue255;}\n"
                            "{\\*\\expandedcolortbl;;}\n"
                            "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww10800\\viewh8400\\viewkind0\n"
                            "\\pard\\tx566\\tx1133\\tx1700\\pardirnatural\\partightenfactor0\n\n"
                            "\\f0\\fs24 \\cf0 Erste\\\nZweite\\\n\\\nVierte}";

// WordPad on a Japanese system: Shift_JIS bytes as \'hh pairs under a charset-128 font
// whose name is Shift_JIS as well.
const QByteArray wordPadJapanese = R"RTF({\rtf1\ansi\ansicpg932\deff0\nouicompat\deflang1033\deflangfe1041{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'83\'53\'83\'56\'83\'62\'83\'4e;}}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang1041\'93\'fa\'96\'7b\'8c\'ea\'82\'cc\'83\'65\'83\'4c\'83\'58\'83\'67\par
\'95\'5c\'8e\'a6 \'83\'5c\'83\'74\'83\'67\par
}
)RTF";

// Word: a Japanese document whose characters come as \u with two-byte fallbacks.
const QByteArray wordJapaneseUnicode = R"RTF({\rtf1\ansi\ansicpg932\uc2\deff0{\fonttbl{\f0\fnil\fcharset128 MS Mincho;}}
\pard\plain\f0 {\loch\af0\hich\af0\dbch\f0 \u26085\'93\'fa\u26412\'96\'7b\u35486\'8c\'ea}\par}
)RTF";

// Word: a two-column table with an empty cell; then a paragraph after it.
const QByteArray wordTable = R"RTF({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman\fcharset0 Times New Roman;}}
\pard\plain Vorher\par
\trowd \irow0\irowband0\ltrrow\ts11\trgaph108\trleft-108\trbrdrt\brdrs\brdrw10 \trbrdrl\brdrs\brdrw10 \trftsWidth1\trftsWidthB3\trftsWidthA3\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3\tblrsid1\tbllkhdrrows\tbllklastrow\tbllkhdrcols\tbllklastcol\tblind0\tblindtype3 \clvertalt\clbrdrt\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth4531\clshdrawnil \cellx4423\clvertalt\clbrdrt\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth4531\clshdrawnil \cellx8954\pard\plain \ltrpar\ql \li0\ri0\widctlpar\intbl\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0 {\rtlch\fcs1 \af0 \ltrch\fcs0 \b\insrsid1 Name\cell Autor\cell }\pard\plain \ltrpar\ql \li0\ri0\sa160\sl259\widctlpar\intbl\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0 {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 \trowd \irow0\irowband0\ltrrow\ts11\trgaph108\trleft-108\cellx4423\cellx8954\row }\pard\plain \ltrpar\ql \li0\ri0\widctlpar\intbl\wrapdefault {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 \cell Anna\cell }\pard\plain \ltrpar\intbl {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 \trowd \irow1\irowband1\lastrow \ltrrow\cellx4423\cellx8954\row }\pard \ltrpar\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 Nachher\par }}
)RTF";

// WordPad with an inserted picture, and Word's two renderings of one picture, and a
// picture given as raw binary data holding braces and backslashes.
const QByteArray pictures = QByteArray(R"RTF({\rtf1\ansi\ansicpg1252\deff0\nouicompat{\fonttbl{\f0\fnil\fcharset0 Calibri;}}
\pard\sa200\sl276\slmult1\f0\fs22 Vorher {\pict{\*\picprop}\wmetafile8\picw1000\pich1000\picwgoal567\pichgoal567 
0100090000036e00000000004500000000000400000003010800050000000b0200000000050000
000c0202000200030000001e00040000002701ffff030000000000
}Mitte{\*\shppict{\pict{\*\picprop\shplid1025{\sp{\sn shapeType}{\sv 75}}{\sp{\sn fLayoutInCell}{\sv 1}}}\picscalex100\picscaley100\piccropl0\piccropr0\piccropt0\piccropb0\picw1764\pich1764\picwgoal1000\pichgoal1000\pngblip\bliptag-1528389402{\*\blipuid a4e5f4e6d1d5ab8b21a17b0b8e7e36c0}89504e470d0a1a0a0000000d49484452}}{\nonshppict{\pict\picscalex100\picscaley100\piccropl0\piccropr0\piccropt0\piccropb0\picw1764\pich1764\picwgoal1000\pichgoal1000\wmetafile8\bliptag-1528389402\blipupi96{\*\blipuid a4e5f4e6d1d5ab8b21a17b0b8e7e36c0}0100090000037c}}Dahinter{\pict\pngblip\bin12 )RTF")
                             + QByteArray("}{\\x\\'41 AB}\x00\xff", 12) + QByteArray(R"RTF(}Ende\par
}
)RTF");

QString documentText(const QByteArray &rtf)
{
    QTextDocument doc;
    RtfReader(rtf).readInto(&doc);
    return doc.toPlainText();
}

// The character format at the start of the first occurrence of a text.
QTextCharFormat formatAt(QTextDocument &doc, const QString &text)
{
    QTextCursor c = doc.find(text);
    if (c.isNull())
        return {};
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

Qt::Alignment alignmentOf(QTextDocument &doc, const QString &text)
{
    const QTextCursor c = doc.find(text);
    return c.isNull() ? Qt::Alignment() : c.block().blockFormat().alignment();
}

QByteArray rtf(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}" + body + "}";
}

} // namespace

class TestRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void detectsRtf_data();
    void detectsRtf();
    void visibleText_data();
    void visibleText();
    void formattingOfWordPadAndWord();
    void colourTableAndHighlight();
    void lineBreaksAndAlignment();
    void shiftJisDoubleByteEscapesDecodeTogether();
    void codePages_data();
    void codePages();
    void unicodeSkipCounts_data();
    void unicodeSkipCounts();
    void brokenDocuments_data();
    void brokenDocuments();
    void deepNestingIsBounded();
    void fiftyMegabyteDocuments_data();
    void fiftyMegabyteDocuments();
    void manyParagraphsAndRunsAreBounded();
};

void TestRtfReader::detectsRtf_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("isRtf");
    QTest::newRow("wordpad") << wordPadGerman << true;
    QTest::newRow("bom and blank line") << QByteArray("\xEF\xBB\xBF\r\n{\\rtf1 x}") << true;
    QTest::newRow("urtf") << QByteArray("{\\urtf1 x}") << true;
    QTest::newRow("plain text") << QByteArray("Readme for my mission") << false;
    QTest::newRow("text about rtf") << QByteArray("see {\\rtf1 x}") << false;
    QTest::newRow("brace without rtf") << QByteArray("{\\ansi x}") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestRtfReader::detectsRtf()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, isRtf);
    QCOMPARE(RtfReader::isRtf(data), isRtf);
}

void TestRtfReader::visibleText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");

    QTest::newRow("wordpad umlauts") << wordPadGerman
                                     << QStringLiteral("Grüße aus München! Fett und kursiv.\nZweite Zeile");
    QTest::newRow("word preamble, header, quotes")
        << wordDocument << QStringLiteral("Die Mission\nStraße, „Zitat“ und 5 €.Unterstrichen durch");
    QTest::newRow("libreoffice unicode") << libreOffice << QStringLiteral("Grüße – Průvodce\n日本語");
    QTest::newRow("textedit backslash newline") << textEdit << QStringLiteral("Erste\nZweite\n\nVierte");
    QTest::newRow("japanese wordpad cp932") << wordPadJapanese << QStringLiteral("日本語のテキスト\n表示 ソフト");
    QTest::newRow("japanese word \\u with \\uc2") << wordJapaneseUnicode << QStringLiteral("日本語");
    QTest::newRow("word table") << wordTable << QStringLiteral("Vorher\nName\tAutor\n\tAnna\nNachher");
    QTest::newRow("pictures skipped") << pictures << QStringLiteral("Vorher MitteDahinterEnde");

    QTest::newRow("tabs and special characters")
        << rtf(R"(a\tab b\emdash c\endash d\bullet e\lquote f\rquote g\ldblquote h\rdblquote i\~j\-k\_l)")
        << QStringLiteral("a\tb—c–d•e‘f’g“h”i jk‑l");
    QTest::newRow("escaped braces and backslash") << rtf(R"(\{x\} \\ y)") << QStringLiteral("{x} \\ y");
    QTest::newRow("unknown words ignored") << rtf(R"(a\foo123 b\xyz c\qwerty-5 d)") << QStringLiteral("abcd");
    QTest::newRow("unknown star destination skipped")
        << rtf(R"({\*\mynewthing secret {\b nested}}shown)") << QStringLiteral("shown");
    QTest::newRow("unknown plain group shown") << rtf(R"({\mygroup text})") << QStringLiteral("text");
    QTest::newRow("tables of fonts, colours, styles and info stay out")
        << QByteArray(R"({\rtf1\ansi{\fonttbl\f0\fswiss Helvetica;\f1\fmodern Courier;}{\colortbl;\red1\green2\blue3;}{\stylesheet{\s1 Heading 1;}}{\info{\title T}{\author A}{\company C}}body})")
        << QStringLiteral("body");
    QTest::newRow("hidden text") << rtf(R"(a{\v hidden}b\v c\v0 d)") << QStringLiteral("abd");
    QTest::newRow("field result shown, instruction not")
        << rtf(R"(see {\field{\*\fldinst { HYPERLINK "http://x" }}{\fldrslt {\ul link}}} and {\field{\fldinst PAGE}{\fldrslt 1}}.)")
        << QStringLiteral("see link and 1.");
    QTest::newRow("headers, footers, footnotes skipped")
        << rtf(R"({\header head\par}{\footer foot}text{\footnote\chftn note}.)") << QStringLiteral("text.");
    QTest::newRow("list bullet text shown, old bullet destination not")
        << rtf(R"({\*\pn\pnlvlblt{\pntxtb\'b7}}{\pntext\f1\'b7\tab}item\par)") << QStringLiteral("·\titem");
    QTest::newRow("page and section breaks end a paragraph once")
        << rtf(R"(one\page two\par\sect three\sect)") << QStringLiteral("one\ntwo\nthree");
    QTest::newRow("final paragraph mark opens no empty paragraph") << rtf(R"(a\par\par)")
                                                                    << QStringLiteral("a\n");
    QTest::newRow("literal control characters dropped")
        << rtf(QByteArray("a\x01\x7f" "b\x00" "c", 7)) << QStringLiteral("a\x7f" "bc");
    QTest::newRow("nested table row in its properties")
        << rtf(R"(\intbl a\nestcell b\nestcell{\*\nesttableprops\trowd\cellx100\cellx200\nestrow}{\nonesttables\par}outer\cell\row)")
        << QStringLiteral("a\tb\nouter");
    QTest::newRow("nested table cells written inside the row properties")
        << rtf(R"(\intbl x\cell{\*\nesttableprops\trowd\cellx100\cellx200 inner\nestcell two\nestcell\nestrow}y\cell\row)")
        << QStringLiteral("x\tinner\ttwo\ny");
}

void TestRtfReader::visibleText()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QCOMPARE(rtfToPlainText(data), text);
    // The document shows exactly that text.
    QCOMPARE(documentText(data), text);
}

void TestRtfReader::formattingOfWordPadAndWord()
{
    QTextDocument doc;
    RtfReader(wordPadGerman).readInto(&doc);
    QCOMPARE(formatAt(doc, "Fett").fontWeight(), int(QFont::Bold));
    QVERIFY(!formatAt(doc, "Fett").fontItalic());
    QVERIFY(formatAt(doc, "kursiv").fontItalic());
    QCOMPARE(formatAt(doc, "kursiv").fontWeight(), int(QFont::Normal));
    QCOMPARE(formatAt(doc, "Grüße").fontPointSize(), 11.0);
    QCOMPARE(formatAt(doc, "Grüße").fontFamilies().toStringList(), QStringList{"Calibri"});

    RtfReader(wordDocument).readInto(&doc);
    const QTextCharFormat heading = formatAt(doc, "Die Mission");
    QCOMPARE(heading.fontWeight(), int(QFont::Bold));
    QCOMPARE(heading.fontPointSize(), 16.0);
    QCOMPARE(heading.foreground().color(), QColor(0, 0, 255));
    QVERIFY(formatAt(doc, "Unterstrichen").fontUnderline());
    QVERIFY(!formatAt(doc, "Stra").fontUnderline());
    QVERIFY(formatAt(doc, "durch").fontStrikeOut());
    QCOMPARE(formatAt(doc, "durch").foreground().color(), QColor(255, 0, 0));
    QCOMPARE(alignmentOf(doc, "Die Mission"), Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(alignmentOf(doc, "Zitat"), Qt::Alignment(Qt::AlignJustify));

    // The font's name is decoded in its own code page.
    RtfReader(wordPadJapanese).readInto(&doc);
    QCOMPARE(formatAt(doc, "日本").fontFamilies().toStringList(), QStringList{"ＭＳ ゴシック"});
}

void TestRtfReader::colourTableAndHighlight()
{
    // Riched20 writes "\colortbl ;" with an automatic first entry.
    const QByteArray data = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil Courier New;}}
{\colortbl ;\red0\green0\blue0;\red255\green255\blue0;\red41\green105\blue225;}
\pard\f0\fs17\cf0\highlight0 Normal\par
\cf3 Colored\par
\cf0\highlight2 Highlighted\cb0 Back\par
\cf99 Unknown\par})";
    QTextDocument doc;
    RtfReader(data).readInto(&doc);
    QCOMPARE(doc.toPlainText(), QStringLiteral("Normal\nColored\nHighlightedBack\nUnknown"));
    QVERIFY(!formatAt(doc, "Normal").hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(formatAt(doc, "Colored").foreground().color(), QColor(41, 105, 225));
    QCOMPARE(formatAt(doc, "Highlighted").background().color(), QColor(255, 255, 0));
    QVERIFY(!formatAt(doc, "Back").hasProperty(QTextFormat::BackgroundBrush));
    QVERIFY(!formatAt(doc, "Unknown").hasProperty(QTextFormat::ForegroundBrush));
    QVERIFY(formatAt(doc, "Normal").fontFixedPitch() == false);
    QCOMPARE(formatAt(doc, "Normal").fontPointSize(), 8.5);
}

void TestRtfReader::lineBreaksAndAlignment()
{
    const QByteArray data = rtf(R"(\pard\qc centred\line second\par\pard\qr right\par\pard left\par\qj just)");
    QTextDocument doc;
    RtfReader(data).readInto(&doc);
    QCOMPARE(doc.blockCount(), 4); // \line stays inside its paragraph
    QCOMPARE(doc.firstBlock().text(), QStringLiteral("centred") + QChar(QChar::LineSeparator) + "second");
    QCOMPARE(alignmentOf(doc, "centred"), Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(alignmentOf(doc, "right"), Qt::Alignment(Qt::AlignRight));
    QCOMPARE(alignmentOf(doc, "left"), Qt::Alignment(Qt::AlignLeft));
    QCOMPARE(alignmentOf(doc, "just"), Qt::Alignment(Qt::AlignJustify)); // the last paragraph, without \par
    QCOMPARE(rtfToPlainText(data), QStringLiteral("centred\nsecond\nright\nleft\njust"));
}

void TestRtfReader::shiftJisDoubleByteEscapesDecodeTogether()
{
    // A trail byte 0x5C may come as an escaped backslash, and an ASCII trail byte as
    // a plain letter; both still belong to their lead byte.
    const QByteArray data = R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset128 Gothic;}}\f0 \'95\\\'8e\'a6 \'83e\'83\'4c{\b \'83\'58}\'83\'67})";
    QCOMPARE(rtfToPlainText(data), QStringLiteral("表示 テキスト"));
    // A lead byte without its trail byte becomes one replacement character.
    QCOMPARE(rtfToPlainText(R"({\rtf1\ansi\ansicpg932 a\'83}b)"), QStringLiteral("a\uFFFD"));
}

void TestRtfReader::codePages_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("ansicpg1251 without fonts") << QByteArray(R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})")
                                               << QStringLiteral("Привет");
    QTest::newRow("fcharset204 in a 1252 document")
        << QByteArray(R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset204 Arial CYR;}}\f0 \'fc \f1 \'fc\plain \'fc})")
        << QStringLiteral("ü ьü");
    QTest::newRow("default font's charset") << QByteArray(R"({\rtf1\ansi\deff1{\fonttbl{\f1\fcharset238 Arial CE;}}\'9a})")
                                            << QStringLiteral("š");
    QTest::newRow("cpg overrides the charset")
        << QByteArray(R"({\rtf1\ansi{\fonttbl{\f2\fcharset0\cpg1253 Greek;}}\f2\'e1})") << QStringLiteral("α");
    QTest::newRow("default charset uses ansicpg")
        << QByteArray(R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset1 X;}}\f0\'e4})") << QStringLiteral("д");
    QTest::newRow("symbol font bullet") << QByteArray(R"({\rtf1\ansi{\fonttbl{\f3\fcharset2 Symbol;}}{\f3\'b7}\tab x})")
                                        << QStringLiteral("•\tx");
    QTest::newRow("mac") << QByteArray(R"({\rtf1\mac \'8a})") << QStringLiteral("ä");
    QTest::newRow("pc") << QByteArray(R"({\rtf1\pc \'81})") << QStringLiteral("ü");
    QTest::newRow("unknown code page falls back to 1252")
        << QByteArray(R"({\rtf1\ansi\ansicpg99999 \'fc})") << QStringLiteral("ü");
    QTest::newRow("undefined font") << QByteArray(R"({\rtf1\ansi\ansicpg1251\f7 \'e4})") << QStringLiteral("д");
}

void TestRtfReader::codePages()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QCOMPARE(rtfToPlainText(data), text);
}

void TestRtfReader::unicodeSkipCounts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("uc1 default, ? fallback") << QByteArray(R"(\u252?x)") << QStringLiteral("üx");
    QTest::newRow("uc1 escape fallback") << QByteArray(R"(\u252\'fcx)") << QStringLiteral("üx");
    QTest::newRow("uc0 no fallback") << QByteArray(R"(\uc0\u252 x)") << QStringLiteral("üx");
    QTest::newRow("uc2 two escapes") << QByteArray(R"(\uc2\u26085\'93\'fax)") << QStringLiteral("日x");
    QTest::newRow("uc2 two letters") << QByteArray(R"(\uc2\u252 ABx)") << QStringLiteral("üx");
    QTest::newRow("negative value") << QByteArray(R"(\u-21504?x)") << QStringLiteral("가x");
    QTest::newRow("surrogate pair") << QByteArray(R"(\u-10179?\u-8704?x)") << QStringLiteral("😀x");
    QTest::newRow("lone high surrogate") << QByteArray(R"(\u-10179?x)") << QStringLiteral("\uFFFDx");
    QTest::newRow("lone low surrogate") << QByteArray(R"(\u-8704?x)") << QStringLiteral("\uFFFDx");
    QTest::newRow("skip ends at group end") << QByteArray(R"({\uc3\u252 a}bc)") << QStringLiteral("übc");
    QTest::newRow("uc is scoped to its group") << QByteArray(R"({\uc0\u252}\u252?x)") << QStringLiteral("üüx");
    QTest::newRow("control word counts as one") << QByteArray(R"(\u8226\bullet x)") << QStringLiteral("•x");
    QTest::newRow("fallback after line end") << QByteArray("\\u252\r\n?x") << QStringLiteral("üx");
    QTest::newRow("symbol private use bullet") << QByteArray(R"(\u-3913?x)") << QStringLiteral("•x");
    QTest::newRow("paragraph separator becomes a line break")
        << QByteArray(R"(a\u8233?b)") << QStringLiteral("a\nb");
}

void TestRtfReader::unicodeSkipCounts()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(rtfToPlainText(rtf(body)), text);
    QCOMPARE(documentText(rtf(body)), text);
}

void TestRtfReader::brokenDocuments_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("extra closing braces") << QByteArray(R"({\rtf1 a{\b b}}}} c)") << QStringLiteral("ab");
    QTest::newRow("document closed early") << QByteArray(R"({\rtf1 a}b})") << QStringLiteral("a");
    QTest::newRow("missing closing braces") << QByteArray(R"({\rtf1 a{\b b{\i c)") << QStringLiteral("abc");
    QTest::newRow("ends in a backslash") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
    QTest::newRow("ends in an escape") << QByteArray("{\\rtf1 a\\'") << QStringLiteral("a");
    QTest::newRow("ends in half an escape") << QByteArray("{\\rtf1 a\\'4") << QStringLiteral("a");
    QTest::newRow("bad escape digits") << QByteArray(R"({\rtf1 a\'zzb})") << QStringLiteral("azzb");
    QTest::newRow("huge numbers")
        << QByteArray(R"({\rtf1 \fs99999999999999999999 a\cf-99999999999 b\uc99999999999\u99999999999 c\li-9999999999\fi99999999999 d\f99999999999 e})")
        << QStringLiteral("ab");
    QTest::newRow("huge bin count") << QByteArray(R"({\rtf1 a\bin99999999999 bc})") << QStringLiteral("a");
    QTest::newRow("negative bin count") << QByteArray(R"({\rtf1 a\bin-5 bc})") << QStringLiteral("abc");
    QTest::newRow("long control word") << QByteArray("{\\rtf1 a\\" + QByteArray(100000, 'x') + " b}")
                                       << QStringLiteral("ab");
    QTest::newRow("long parameter") << QByteArray("{\\rtf1 a\\b" + QByteArray(100000, '9') + " b}")
                                    << QStringLiteral("ab");
    QTest::newRow("unterminated font table")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset204 A)") << QString();
    QTest::newRow("star outside a group") << QByteArray(R"({\rtf1 a\*\foo b})") << QStringLiteral("a");
    QTest::newRow("only braces") << QByteArray("{\\rtf1 {{{}}}{}}") << QString();
}

void TestRtfReader::brokenDocuments()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    RtfReader reader(data);
    QCOMPARE(reader.plainText(), text);
    QTextDocument doc;
    reader.readInto(&doc);
    QCOMPARE(doc.toPlainText(), text);
}

void TestRtfReader::deepNestingIsBounded()
{
    // 100,000 nested groups: groups beyond the depth limit are skipped whole, and the
    // text around them keeps its own formatting.
    const int depth = 100000;
    const QByteArray data = "{\\rtf1\\ansi start {\\b bold" + QByteArray(depth, '{') + "deep"
                            + QByteArray(depth, '}') + " still bold} plain}";
    QTextDocument doc;
    RtfReader(data).readInto(&doc);
    QCOMPARE(doc.toPlainText(), QStringLiteral("start bold still bold plain"));
    QCOMPARE(formatAt(doc, "still").fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(doc, "plain").fontWeight(), int(QFont::Normal));

    // Up to the limit, nesting is read as usual.
    const int allowed = RtfReader::MaxGroupDepth - 1;
    const QByteArray ok = "{\\rtf1 " + QByteArray(allowed - 1, '{') + "x" + QByteArray(allowed - 1, '}') + "}";
    QCOMPARE(rtfToPlainText(ok), QStringLiteral("x"));

    // Opened and never closed.
    QCOMPARE(rtfToPlainText("{\\rtf1 a" + QByteArray(depth, '{') + "b"), QStringLiteral("a"));
}

// Documents are made in the test itself, one at a time, to keep the memory down.
static QByteArray fiftyMegabytes(const QString &kind)
{
    const qsizetype size = 50 * 1024 * 1024;
    QByteArray data;
    data.reserve(size + 100);
    if (kind == "picture") {
        data = "{\\rtf1\\ansi Before{\\pict\\pngblip " + QByteArray(size, 'a') + "}After\\par}";
    } else if (kind == "text") {
        const QByteArray para = "Lorem \\b ipsum\\b0  dolor \\'fc\\'e4 \\u8364? sit amet.\\par\n";
        data = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
        while (data.size() < size)
            data += para;
    } else if (kind == "unclosed") {
        data = "{\\rtf1 x{" + QByteArray(size, 'y');
    } else if (kind == "code pages") {
        // Another code page before every character: decoders are not made without end.
        data = "{\\rtf1";
        for (int i = 1; data.size() < size; i = i % 99999 + 1)
            data += "\\ansicpg" + QByteArray::number(i) + "\\'80";
        data += "}";
    } else if (kind == "words") {
        data = "{\\rtf1 a";
        while (data.size() < size)
            data += "\\b\\i0\\ul\\foo12\\'";
        data += "}";
    }
    return data;
}

void TestRtfReader::fiftyMegabyteDocuments_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("truncated");
    QTest::newRow("a 50 MB picture") << "picture" << QStringLiteral("BeforeAfter")
                                     << QStringLiteral("BeforeAfter") << false;
    QTest::newRow("50 MB of text") << "text" << QStringLiteral("Lorem ipsum dolor üä € sit amet.\nLorem")
                                   << QString() << true;
    QTest::newRow("50 MB of one unclosed group") << "unclosed" << QStringLiteral("xyyy")
                                                 << QStringLiteral("yyy") << true;
    QTest::newRow("50 MB of code page changes") << "code pages" << QStringLiteral("€€€") << QString() << true;
    QTest::newRow("50 MB of control words") << "words" << QStringLiteral("a") << QStringLiteral("a") << false;
}

void TestRtfReader::fiftyMegabyteDocuments()
{
    QFETCH(QString, kind);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, truncated);
    const QByteArray data = fiftyMegabytes(kind);
    RtfReader reader(data);
    QTextDocument doc;
    reader.readInto(&doc);
    const QString text = reader.plainText();
    QCOMPARE(reader.truncated(), truncated);
    QVERIFY(text.size() <= RtfReader::MaxTextLength);
    QVERIFY2(text.startsWith(start), qPrintable(text.left(80)));
    QVERIFY(text.endsWith(end));
    QCOMPARE(doc.toPlainText().size(), text.size());
}

void TestRtfReader::manyParagraphsAndRunsAreBounded()
{
    // A viewer slows down badly with hundreds of thousands of paragraphs or format
    // changes; both are bounded, and the text is still read in order.
    QByteArray pars = "{\\rtf1 ";
    for (int i = 0; i < 200000; ++i)
        pars += "p\\par ";
    RtfReader paragraphs(pars);
    QTextDocument doc;
    paragraphs.readInto(&doc);
    QVERIFY(paragraphs.truncated());
    QVERIFY(doc.blockCount() <= RtfReader::MaxParagraphs);
    QVERIFY(doc.blockCount() > RtfReader::MaxParagraphs - 10);

    QByteArray runs = "{\\rtf1 ";
    for (int i = 0; i < 200000; ++i)
        runs += "\\b a\\b0 b";
    runs += "}";
    RtfReader formats(runs);
    formats.readInto(&doc);
    QVERIFY(!formats.truncated());
    QCOMPARE(doc.toPlainText().size(), 400000);
    QCOMPARE(formatAt(doc, "ab").fontWeight(), int(QFont::Bold));
}

QTEST_MAIN(TestRtfReader)
#include "test_rtfreader.moc"
