/*
 * RTF byte arrays written the way several word processors write them, used as input by the tests
 * of the RTF reader and the notes text document. Each sample is an inline const QByteArray, so any
 * number of test files can include this header without defining the same object twice. Most
 * samples are raw string literals, so their backslashes and braces reach the reader exactly as
 * written. The picture sample is built from three joined parts so that its binary run can carry an
 * exact byte count. rtf() wraps a short body in a minimal document header for tests that need only
 * a few control words.
 */
#pragma once
// Documents as word processors write them, for the tests of the RTF reader and of the
// notes viewer's text document.

#include <QByteArray>

namespace RtfSamples {

// WordPad (Windows 10), German: umlauts and sharp s as \'hh, bold and italic.
inline const QByteArray wordPadGerman =
    R"RTF({\rtf1\ansi\ansicpg1252\deff0\nouicompat\deflang1031{\fonttbl{\f0\fnil\fcharset0 Calibri;}}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang7 Gr\'fc\'dfe aus M\'fcnchen! \b Fett\b0  und \i kursiv\i0 .\par
Zweite Zeile\par
}
)RTF";

// Word 2016: style sheet, document information, theme data and the rest of its
// preamble, a centred heading, typographic quotes as \u with \'hh fallbacks.
inline const QByteArray wordDocument =
    R"RTF({\rtf1\adeflang1025\ansi\ansicpg1252\uc1\adeff31507\deff0\stshfdbch31505\stshfloch31506\stshfhich31506\stshfbi31507\deflang1031\deflangfe1031\themelang1031\themelangfe0\themelangcs0{\fonttbl{\f0\fbidi \froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}{\f34\fbidi \froman\fcharset1\fprq2{\*\panose 02040503050406030204}Cambria Math;}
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
inline const QByteArray libreOffice = R"RTF({\rtf1\ansi\deff4\adeflang1025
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
inline const QByteArray textEdit =
    "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2511\n"
    "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
    "{\\colortbl;\\red255\\green255\\blue255;}\n"
    "{\\*\\expandedcolortbl;;}\n"
    "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww10800\\viewh8400\\viewkind0\n"
    "\\pard\\tx566\\tx1133\\tx1700\\pardirnatural\\partightenfactor0\n\n"
    "\\f0\\fs24 \\cf0 Erste\\\nZweite\\\n\\\nVierte}";

// WordPad on a Japanese system: Shift_JIS bytes as \'hh pairs under a charset-128 font
// whose name is Shift_JIS as well.
inline const QByteArray wordPadJapanese =
    R"RTF({\rtf1\ansi\ansicpg932\deff0\nouicompat\deflang1033\deflangfe1041{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'83\'53\'83\'56\'83\'62\'83\'4e;}}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang1041\'93\'fa\'96\'7b\'8c\'ea\'82\'cc\'83\'65\'83\'4c\'83\'58\'83\'67\par
\'95\'5c\'8e\'a6 \'83\'5c\'83\'74\'83\'67\par
}
)RTF";

// Word: a Japanese document whose characters come as \u with two-byte fallbacks.
inline const QByteArray wordJapaneseUnicode =
    R"RTF({\rtf1\ansi\ansicpg932\uc2\deff0{\fonttbl{\f0\fnil\fcharset128 MS Mincho;}}
\pard\plain\f0 {\loch\af0\hich\af0\dbch\f0 \u26085\'93\'fa\u26412\'96\'7b\u35486\'8c\'ea}\par}
)RTF";

// Word: a two-column table with an empty cell; then a paragraph after it.
inline const QByteArray wordTable = R"RTF({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman\fcharset0 Times New Roman;}}
\pard\plain Vorher\par
\trowd \irow0\irowband0\ltrrow\ts11\trgaph108\trleft-108\trbrdrt\brdrs\brdrw10 \trbrdrl\brdrs\brdrw10 \trftsWidth1\trftsWidthB3\trftsWidthA3\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3\tblrsid1\tbllkhdrrows\tbllklastrow\tbllkhdrcols\tbllklastcol\tblind0\tblindtype3 \clvertalt\clbrdrt\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth4531\clshdrawnil \cellx4423\clvertalt\clbrdrt\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth4531\clshdrawnil \cellx8954\pard\plain \ltrpar\ql \li0\ri0\widctlpar\intbl\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0 {\rtlch\fcs1 \af0 \ltrch\fcs0 \b\insrsid1 Name\cell Autor\cell }\pard\plain \ltrpar\ql \li0\ri0\sa160\sl259\widctlpar\intbl\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0 {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 \trowd \irow0\irowband0\ltrrow\ts11\trgaph108\trleft-108\cellx4423\cellx8954\row }\pard\plain \ltrpar\ql \li0\ri0\widctlpar\intbl\wrapdefault {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 \cell Anna\cell }\pard\plain \ltrpar\intbl {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 \trowd \irow1\irowband1\lastrow \ltrrow\cellx4423\cellx8954\row }\pard \ltrpar\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault {\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1 Nachher\par }}
)RTF";

// WordPad with an inserted picture, and Word's two renderings of one picture, and a
// picture given as raw binary data holding braces and backslashes.
inline const QByteArray pictures =
    QByteArray(R"RTF({\rtf1\ansi\ansicpg1252\deff0\nouicompat{\fonttbl{\f0\fnil\fcharset0 Calibri;}}
\pard\sa200\sl276\slmult1\f0\fs22 Vorher {\pict{\*\picprop}\wmetafile8\picw1000\pich1000\picwgoal567\pichgoal567 
0100090000036e00000000004500000000000400000003010800050000000b0200000000050000
000c0202000200030000001e00040000002701ffff030000000000
}Mitte{\*\shppict{\pict{\*\picprop\shplid1025{\sp{\sn shapeType}{\sv 75}}{\sp{\sn fLayoutInCell}{\sv 1}}}\picscalex100\picscaley100\piccropl0\piccropr0\piccropt0\piccropb0\picw1764\pich1764\picwgoal1000\pichgoal1000\pngblip\bliptag-1528389402{\*\blipuid a4e5f4e6d1d5ab8b21a17b0b8e7e36c0}89504e470d0a1a0a0000000d49484452}}{\nonshppict{\pict\picscalex100\picscaley100\piccropl0\piccropr0\piccropt0\piccropb0\picw1764\pich1764\picwgoal1000\pichgoal1000\wmetafile8\bliptag-1528389402\blipupi96{\*\blipuid a4e5f4e6d1d5ab8b21a17b0b8e7e36c0}0100090000037c}}Dahinter{\pict\pngblip\bin12 )RTF") +
    QByteArray("}{\\x\\'41 AB}\x00\xff", 12) + QByteArray(R"RTF(}Ende\par
}
)RTF");

// Wraps body in a minimal document: rtf1, ansi, code page 1252, default font 0, a one-entry font
// table, and the closing brace. For example, rtf("x\\par") gives
// {\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}}x\par}. Nothing in body is
// escaped, so it must already be RTF: its braces and backslashes are read as syntax, and
// unbalanced braces in body leave the whole document unbalanced.
inline QByteArray rtf(const QByteArray &body)
{
    // The literal on the left is joined to the QByteArray body, so the result and every later +
    // are QByteArray concatenations rather than pointer arithmetic.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}" + body + "}";
}

} // namespace RtfSamples
