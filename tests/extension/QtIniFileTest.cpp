// The extension's INI reader against Qt's own QSettings: what QSettings writes reads back byte
// for byte, and hand-written files read as QSettings reads them.
#include <gtest/gtest.h>

#include <QSettings>
#include <optional>
#include <string>

#include "QtIniFile.h"
#include "XdgPaths.h"
#include "support/TempDir.h"

namespace tobrelix {
namespace {

using pellumar::test::ReadAll;
using pellumar::test::TempDir;

constexpr const char* kKey = "InstallDir";

std::optional<std::string> ReadFile(const std::string& path)
{
    return ReadTopLevelValue(ReadAll(path), kKey);
}

// What the program would get from QSettings for the key, in the reader's terms: no text for a
// missing key or a value of another type, and none where Qt had to put replacement characters
// (bytes that are not UTF-8) or kept a lone UTF-16 surrogate, which the reader refuses.
std::optional<std::string> QtReads(const std::string& path)
{
    const QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    const QVariant value = settings.value(kKey);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.contains(QChar::ReplacementCharacter) || !text.isValidUtf16())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string Show(const std::optional<std::string>& value)
{
    return value ? "\"" + *value + "\"" : std::string("(none)");
}

struct Written {
    const char* name;
    std::string value;
    friend void PrintTo(const Written& written, std::ostream* out) { *out << written.name; }
};

class WrittenByQt : public testing::TestWithParam<Written> {};

// QSettings writes the value among keys and groups that must not be taken for it.
TEST_P(WrittenByQt, ReadsBackTheSameBytes)
{
    const std::string& value = GetParam().value;
    const TempDir dir;
    const std::string path = dir.File("Sallowfin.conf");
    {
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        settings.setValue("InstallDirX", "/not/this");
        settings.setValue("Settings/InstallDir", "/nor/this");
        settings.setValue("General/InstallDir", "/nor/this/one");
        settings.setValue("Other/List", QStringList{"a", "b, c"});
        settings.setValue(kKey, QString::fromUtf8(value.data(), qsizetype(value.size())));
        settings.setValue("Zed", "last");
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    const std::string file = ReadAll(path);
    ASSERT_EQ(QtReads(path), value) << "Qt's own round trip\n" << file;
    EXPECT_EQ(ReadTopLevelValue(file, kKey), value) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Values, WrittenByQt,
    testing::Values(Written{"Plain", "/opt/Pellumar/bin"}, Written{"Empty", ""},
                    Written{"Blank", " "}, Written{"Blanks", "  /lead and trail  "},
                    Written{"Tab", "\t/tab\t"}, Written{"Quotes", "/a \"quoted\" b\""},
                    Written{"Backslashes", "\\a\\\\b\\"}, Written{"Comma", "/a,b"},
                    Written{"Equals", "/a=b"}, Written{"Semicolon", "/a;b #c"},
                    Written{"Brackets", "[General]"}, Written{"At", "@/at"},
                    Written{"AtAt", "@@/two"}, Written{"LooksTyped", "@Invalid()"},
                    Written{"LooksLikeARect", "@Rect(1 2 3 4)"}, Written{"Percent", "/%41%U0042"},
                    Written{"NonAscii", "/Vidéos/日本/😀 ñ"}, Written{"LineEnds", "/a\nb\r\nc\rd"},
                    Written{"Controls", std::string("/\x01\x02\x1f\a\b\f\v\x7f", 10)},
                    Written{"ControlBeforeHexDigits",
                            "/\x01"
                            "ab12F/\x1f"
                            "9"},
                    Written{"Zero", std::string("/a\0b", 4)},
                    Written{"ZeroBeforeDigits", std::string("\0"
                                                            "07x",
                                                            4)},
                    Written{"Long", "/" + std::string(5000, 'x') + " y"}),
    [](const testing::TestParamInfo<Written>& info) { return info.param.name; });

struct HandWritten {
    const char* name;
    const char* file;
    friend void PrintTo(const HandWritten& written, std::ostream* out) { *out << written.name; }
};

class HandWrittenFile : public testing::TestWithParam<HandWritten> {};

// Every file reads as QSettings reads it; none breaks the reader.
TEST_P(HandWrittenFile, ReadsAsQtReadsIt)
{
    const TempDir dir;
    const std::string path = dir.Write("Sallowfin.conf", GetParam().file);
    EXPECT_EQ(ReadFile(path), QtReads(path))
        << "reader " << Show(ReadFile(path)) << ", Qt " << Show(QtReads(path));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HandWrittenFile,
    testing::Values(
        HandWritten{"Empty", ""}, HandWritten{"NoValue", "[General]\nOther=1\n"},
        HandWritten{"EmptyValue", "[General]\nInstallDir=\n"},
        HandWritten{"NoEquals", "[General]\nInstallDir\n"},
        HandWritten{"Crlf", "[General]\r\nInstallDir=/opt/a\r\nNext=1\r\n"},
        HandWritten{"Comments",
                    "; InstallDir=/commented\n[General]\n;InstallDir=/no\n"
                    "InstallDir=/opt/a ; said\n# hash line\n"},
        HandWritten{"OtherGroups",
                    "[Other]\nInstallDir=/no\n[General]\nInstallDir=/opt/a\n[Third]\n"
                    "InstallDir=/no\n"},
        HandWritten{"BeforeAnyGroup", "InstallDir=/top\n[Other]\nInstallDir=/no\n"},
        HandWritten{"GroupNameAnyCase", "[gEnErAl]\ninstalldir=/no\nInstallDir=/opt/a\n"},
        HandWritten{"GroupNamedGeneral", "[%General]\nInstallDir=/no\n"},
        HandWritten{"UnclosedGroup", "[General\nInstallDir=/opt/a\n"},
        HandWritten{"LastWins", "[General]\nInstallDir=/first\nInstallDir=/second\n"},
        HandWritten{"GeneralTwice",
                    "[General]\nInstallDir=/first\n[Other]\nx=1\n[General]\nInstallDir=/second\n"},
        HandWritten{"ByteOrderMark", "\xEF\xBB\xBF[General]\nInstallDir=/opt/a\n"},
        HandWritten{"EscapedKey", "[General]\nInstall%44ir=/opt/a\n"},
        HandWritten{"KeyWithSlash", "[General]\nFoo\\InstallDir=/no\n"},
        HandWritten{"SpacedOut", "[General]\n  InstallDir \t= \t/opt/a b\t \n"},
        HandWritten{"Continued", "[General]\nInstallDir=/opt/\\\n  a\\\r\nb\n"},
        HandWritten{"QuotedJoin", "[General]\nInstallDir=\"/a \" \"b\" c \n"},
        HandWritten{"QuotedSemicolon", "[General]\nInstallDir=\"/a;b\"\n"},
        HandWritten{"UnquotedSemicolon", "[General]\nInstallDir=/a;b\n"},
        HandWritten{"OpenQuote", "[General]\nInstallDir=\"/open\nOther=1\n"},
        HandWritten{"StrayQuote", "[General]\nInstallDir=/a\"b\n"},
        HandWritten{"BackslashAtEnd", "[General]\nInstallDir=/a \\"},
        HandWritten{"Escapes", "[General]\nInstallDir=/\\x41\\x\\101\\q\\?\\'\\x4g \\x\n"},
        HandWritten{"List", "[General]\nInstallDir=/a, /b\n"},
        HandWritten{"Invalid", "[General]\nInstallDir=@Invalid()\n"},
        HandWritten{"Rect", "[General]\nInstallDir=@Rect(1 2 3 4)\n"},
        HandWritten{"NotQuiteARect", "[General]\nInstallDir=@Rect(1 2)\n"},
        HandWritten{"ByteArray", "[General]\nInstallDir=@ByteArray(/opt)\n"},
        HandWritten{"SingleAt", "[General]\nInstallDir=@opt\n"},
        HandWritten{"NotUtf8", "[General]\nInstallDir=/a\xff\xfe\n"},
        HandWritten{"EscapedSurrogate", "[General]\nInstallDir=/\\xd800\n"},
        HandWritten{"Garbage", "=\n[\n]\n\"\n\\\n;\n=InstallDir\n[General]=\nInstallDir==x\n"}),
    [](const testing::TestParamInfo<HandWritten>& info) { return info.param.name; });

// A file cut off after any byte still reads as QSettings reads it: no state of the reader is
// left half done at the end of the data. Cuts inside a character are left out: Qt drops such a
// broken end of a value without a trace, the reader refuses the value.
TEST(HandWrittenFile, EveryTruncationReadsAsQtReadsIt)
{
    const std::string file =
        "\xEF\xBB\xBF; note\r\n[Other]\r\nInstallDir=/no\r\n[General]\r\nKey=\"a, b\"\r\n"
        "InstallDir = \"/opt/P\xC3\xA4th \\\"q\\\"\" tail\\x41\\101 \\\r\n more;c\r\n"
        "After=\\x1 \"x\"\r\n";
    const TempDir dir;
    for (std::size_t length = 0; length <= file.size(); ++length) {
        if (length < file.size() && (file[length] & 0xC0) == 0x80)
            continue;
        const std::string path =
            dir.Write("cut" + std::to_string(length) + ".conf", file.substr(0, length));
        EXPECT_EQ(ReadFile(path), QtReads(path)) << "cut after " << length << " bytes";
    }
}

// The extension reads the files in which the program's QSettings keeps the value: the native
// format's, and the INI format's by the name Qt gives it.
TEST(SettingsFile, IsTheOneQtUses)
{
    EXPECT_EQ(SettingsFilePath(), QSettings("Korvane", "Sallowfin").fileName().toStdString());
    EXPECT_EQ(IniFormatSettingsFilePath(),
              QSettings(QSettings::IniFormat, QSettings::UserScope, "Korvane", "Sallowfin")
                  .fileName()
                  .toStdString());
}

}  // namespace
}  // namespace tobrelix
