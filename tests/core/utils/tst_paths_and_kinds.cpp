// Reading library paths: web links, extensions, suffixes, names, absolute paths and kinds.

#include "core/utils/kinds.h"
#include "core/utils/paths.h"
#include "support/test_environment.h"

using namespace korvane;

// Checks how a path string is read: its extension, suffix and stem, whether it is a web link, its
// absolute form and its kind. Most tests are tables of paths with expected readings, and those
// paths need not exist because the answer comes from the text alone. Two tests use a temporary
// folder: the one for make_absolute, which changes the working directory and puts it back, and the
// one for ".xml" files, whose kind depends on their content. Extension and suffix are separate
// readings with different rules, so their columns must not be merged.
class TestPathsAndKinds : public QObject {
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
    void web_links_data();
    void web_links();
    void make_absolute_is_lexical();
    void kinds_data();
    void kinds();
    void xml_kind_by_root_element_data();
    void xml_kind_by_root_element();
};

// In these rows stem and suffix joined give back the whole file name, as "Etude.No1" and ".pdf"
// do. The extension is a separate reading in lower case and can differ from the suffix in more
// than its capitals.
void TestPathsAndKinds::readings_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("stem");
    QTest::newRow("plain") << "/m/Etude.pdf"
                           << ".pdf"
                           << ".pdf"
                           << "Etude";
    QTest::newRow("dotted name") << "/m/Etude.No1.pdf"
                                 << ".pdf"
                                 << ".pdf"
                                 << "Etude.No1";
    // The extension is lowered for comparing, while the suffix keeps the capitals of the name.
    QTest::newRow("capitals") << "/m/Solo.GPX"
                              << ".gpx"
                              << ".GPX"
                              << "Solo";
    // A leading dot marks a hidden file and starts no extension, so the whole name is the stem.
    QTest::newRow("dot-leading") << "/m/.hidden"
                                 << ""
                                 << ""
                                 << ".hidden";
    // The two readings part here: the extension is the dot itself, while the suffix is empty and
    // the dot stays in the stem.
    QTest::newRow("trailing dot") << "/m/notes."
                                  << "."
                                  << ""
                                  << "notes.";
    QTest::newRow("no extension") << "/m/README"
                                  << ""
                                  << ""
                                  << "README";
    // They part again: with only dots before the last one, the extension is empty, but the suffix
    // is still ".pdf" and the stem is the first dot.
    QTest::newRow("dots only before") << "/m/..pdf"
                                      << ""
                                      << ".pdf"
                                      << ".";
    // Only the part after the last slash counts, so the dot in "m.v2" must not be taken for an
    // extension.
    QTest::newRow("dot in directory") << "/m.v2/README"
                                      << ""
                                      << ""
                                      << "README";
    // The digits after "No." belong to the title. Reading ".1" as a suffix would cut the stem to
    // "Etude No".
    QTest::newRow("numbered piece") << "/m/Etude No.1"
                                    << ""
                                    << ""
                                    << "Etude No.1";
    QTest::newRow("opus and number") << "/m/Sonata Op.27 No.2"
                                     << ""
                                     << ""
                                     << "Sonata Op.27 No.2";
    // A real suffix after the number is still split off, and only that one; the dot in "No.1"
    // stays in the stem.
    QTest::newRow("numbered piece with suffix") << "/m/Etude No.1.PDF"
                                                << ".pdf"
                                                << ".PDF"
                                                << "Etude No.1";
    QTest::newRow("relative") << "song.mp3"
                              << ".mp3"
                              << ".mp3"
                              << "song";
}

void TestPathsAndKinds::readings()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(QString, suffix);
    QFETCH(QString, stem);
    // A failed comparison leaves the slot, so a row that fails on its extension does not report on
    // its suffix or stem.
    QCOMPARE(path_extension(path), extension);
    QCOMPARE(path_suffix(path), suffix);
    QCOMPARE(path_stem(path), stem);
}

void TestPathsAndKinds::web_links_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("link");
    QTest::newRow("https") << "https://example.org/a" << true;
    QTest::newRow("http") << "http://example.org" << true;
    QTest::newRow("www") << "www.example.org" << true;
    // The prefixes are compared with case, so a scheme in capitals is not taken for a link.
    QTest::newRow("capital scheme") << "HTTPS://example.org" << false;
    QTest::newRow("file") << "/home/u/www.pdf" << false;
    QTest::newRow("ftp") << "ftp://example.org" << false;
}

void TestPathsAndKinds::web_links()
{
    QFETCH(QString, path);
    QFETCH(bool, link);
    QCOMPARE(is_web_link(path), link);
}

// Lexical means worked out from the text and the working directory alone. None of the paths passed
// in has to exist, and a symbolic link in them is left as it stands.
void TestPathsAndKinds::make_absolute_is_lexical()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("real")));
    // The first argument is the target and the second the new link, so "link" points to the folder
    // "real".
    QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("link")));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Read back from the system and not taken from dir.path(), because the temporary folder may
    // itself lie behind a link, as on macOS, and then be reported under another name.
    const QString base = QDir::current().absolutePath();
    // The double slash and "./" vanish and "c/.." cancels out, leaving a/b/d.pdf, although no
    // folder "a" exists.
    QCOMPARE(make_absolute("a//b/./c/../d.pdf"), base + "/a/b/d.pdf");
    QCOMPARE(make_absolute("link/x.pdf"), base + "/link/x.pdf"); // links are not resolved
    // An absolute path ignores the working directory, and ".." is still removed from it.
    QCOMPARE(make_absolute("/abs/../x.pdf"), QString("/x.pdf"));
    // The working directory belongs to the whole process, so it is put back for later tests and
    // before the temporary folder is deleted.
    QDir::setCurrent(previous);
}

// The expected kinds come partly from the application's own list of music formats and partly from
// the system table. Names that neither can place give application/octet-stream.
void TestPathsAndKinds::kinds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind");
    QTest::newRow("guitar pro capitals") << "/m/Solo.GPX"
                                         << "application/x-guitar-pro";
    QTest::newRow("guitar pro 8") << "/m/a.gp8"
                                  << "application/x-guitar-pro";
    QTest::newRow("transcribe") << "/m/a.xsc"
                                << "application/x-transcribe";
    QTest::newRow("mp3 from the table") << "/m/a.mp3"
                                        << "audio/mpeg";
    QTest::newRow("pdf") << "/m/a.PDF"
                         << "application/pdf";
    QTest::newRow("no suffix") << "/m/Etude"
                               << "application/octet-stream";
    // A lone dot, which path_extension returns as ".", must not be looked up as a format.
    QTest::newRow("trailing dot") << "/m/Etude."
                                  << "application/octet-stream";
    // The folder does not exist either, so the answer cannot depend on opening the file.
    QTest::newRow("missing file is fine") << "/no/such/dir/x.txt"
                                          << "text/plain";
    QTest::newRow("unknown suffix") << "/m/a.zzqq"
                                    << "application/octet-stream";
    // There is no suffix to go by here; the complete file name is what the table knows.
    QTest::newRow("whole name known") << "/m/Makefile"
                                      << "text/x-makefile";
    // The system table would call these a manual page and a spreadsheet.
    QTest::newRow("numbered piece") << "/m/Etude No.1"
                                    << "application/octet-stream";
    // A suffix made of digits is part of a title, as in path_suffix, so ".123" has to be ruled out
    // before the table is asked.
    QTest::newRow("opus number") << "/m/Sonata Op.123"
                                 << "application/octet-stream";
    QTest::newRow("musicxml capitals") << "/m/Etude.MusicXML"
                                       << "application/vnd.recordare.musicxml+xml";
    // The compressed form is a different kind from plain MusicXML and lacks "+xml", since its
    // bytes are not XML text. The two MuseScore rows differ in the same way.
    QTest::newRow("compressed musicxml") << "/m/Etude.mxl"
                                         << "application/vnd.recordare.musicxml";
    QTest::newRow("musescore") << "/m/Etude.mscz"
                               << "application/x-musescore";
    QTest::newRow("musescore uncompressed") << "/m/Etude.mscx"
                                            << "application/x-musescore+xml";
    QTest::newRow("guitar pro 7") << "/m/Solo.gp7"
                                  << "application/x-guitar-pro";
    QTest::newRow("power tab") << "/m/Solo.ptb"
                               << "application/x-power-tab";
    QTest::newRow("tuxguitar") << "/m/Solo.tg"
                               << "application/x-tuxguitar";
    QTest::newRow("sibelius") << "/m/Score.sib"
                              << "application/x-sibelius-score";
    QTest::newRow("dorico") << "/m/Score.dorico"
                            << "application/x-dorico";
    QTest::newRow("abc") << "/m/Reel.abc"
                         << "text/vnd.abc";
    QTest::newRow("lilypond from the table") << "/m/Score.ly"
                                             << "text/x-lilypond";
}

void TestPathsAndKinds::kinds()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    // No file is created for these rows, so the kind is found from the path alone.
    QCOMPARE(detect_kind(path), kind);
}

void TestPathsAndKinds::xml_kind_by_root_element_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");
    const QString musicxml = "application/vnd.recordare.musicxml+xml";
    // The declaration, document type and comment all have to be passed over to reach the root. The
    // score is never closed, so reading must stop at the first start tag and not require a
    // complete document.
    QTest::newRow("partwise score")
        << QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
               "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
               "<!-- exported -->\n<score-partwise version=\"4.0\"><part-list/>")
        << musicxml;
    QTest::newRow("timewise score") << QByteArray("<score-timewise version=\"3.1\"/>") << musicxml;
    QTest::newRow("other document")
        << QByteArray("<?xml version=\"1.0\"?><catalog/>") << "application/xml";
    // Only the outermost element decides; a score inside an export is not a score file.
    QTest::newRow("score only nested")
        << QByteArray("<export><score-partwise/></export>") << "application/xml";
    // The text contains the name of the root element but no tag, so a plain search for the word
    // would give the wrong kind.
    QTest::newRow("not XML") << QByteArray("score-partwise") << "application/xml";
    // Empty content tells the test to create no file, and the name alone then gives
    // application/xml.
    QTest::newRow("no such file") << QByteArray() << "application/xml";
}

// A ".xml" file that exists is told by its root element; the name alone says only XML.
void TestPathsAndKinds::xml_kind_by_root_element()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // The suffix is in capitals, so the check for ".xml" has to ignore case as well.
    const QString path = dir.filePath("Etude.XML");
    if (!content.isEmpty()) {
        // The file object lives only in this block. Leaving it closes the file and writes out its
        // buffer, so detect_kind reads the full content.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    QCOMPARE(detect_kind(path), kind);
}

KORVANE_TEST_MAIN(TestPathsAndKinds)
#include "tst_paths_and_kinds.moc"
