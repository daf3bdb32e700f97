// korvane_demo_library DB_PATH: writes a small library to show the program with (the end-to-end
// tests, screenshots): a PDF, an audio file, a tablature file and a web link, a collection, the
// playlists "Warm-up" and "Repertoire" with practice settings and notes, and three archived
// playlists ("Spring Recital", "Blues Jam", "Old Routine"). The files are made
// in "demo-files" beside the database. Everything goes through the Store, so the library has the
// schema and defaults that the program itself writes.

#include "core/database/store.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Exception.h>

#include <cstdio>
#include <stdexcept>

using namespace korvane;

namespace {

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A one-page PDF that viewers open: the cross-reference table needs every object's offset.
QByteArray pdf_with_title(const QByteArray& title)
{
    const QByteArray content = "BT /F1 24 Tf 72 720 Td (" + title + ") Tj ET";
    const QByteArrayList objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray xref =
        "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype i = 0; i < objects.size(); ++i) {
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const QByteArray xref_offset = QByteArray::number(pdf.size());
    pdf += xref + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + xref_offset + "\n%%EOF\n";
    return pdf;
}

void append_le(QByteArray& bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Half a second of silence as 8 kHz, 16-bit mono PCM.
QByteArray silent_wav()
{
    const quint32 rate = 8000;
    const quint32 data_size = rate; // 4000 samples of two bytes
    QByteArray wav = "RIFF";
    append_le(wav, 36 + data_size, 4);
    wav += "WAVEfmt ";
    append_le(wav, 16, 4);       // format chunk size
    append_le(wav, 1, 2);        // PCM
    append_le(wav, 1, 2);        // channels
    append_le(wav, rate, 4);     // sample rate
    append_le(wav, rate * 2, 4); // bytes per second
    append_le(wav, 2, 2);        // block align
    append_le(wav, 16, 2);       // bits per sample
    wav += "data";
    append_le(wav, data_size, 4);
    wav += QByteArray(static_cast<qsizetype>(data_size), '\0');
    return wav;
}

// The version header a Guitar Pro 5 file starts with; nothing here opens the score itself.
QByteArray tablature_header()
{
    const QByteArray version = "FICHIER GUITAR PRO v5.00";
    return char(version.size()) + version.leftJustified(30, '\0');
}

void fill_library(Store& store, const QDir& files)
{
    const QString pdf = files.filePath(QStringLiteral("Major Scales.pdf"));
    const QString audio = files.filePath(QStringLiteral("Backing Track in A.wav"));
    const QString tab = files.filePath(QStringLiteral("Blues Riff.gp5"));
    write_file(pdf, pdf_with_title("Major Scales"));
    write_file(audio, silent_wav());
    write_file(tab, tablature_header());

    const std::vector<Asset> added = store.add_assets({pdf, audio, tab});
    if (added.size() != 3)
        throw std::runtime_error("the library already holds the demo files");
    const qint64 scales = added[0].id;
    const qint64 backing = added[1].id;
    const qint64 riff = added[2].id;
    const std::optional<Asset> link = store.add_asset(
        QStringLiteral("Rhythm Exercises"), QStringLiteral("https://example.org/rhythm-exercises"));
    if (!link)
        throw std::runtime_error("the web link is already in the library");

    store.update_asset_notes(scales, QStringLiteral("Two octaves, hands separately first."));
    store.update_metronome_everywhere(scales, 72, QStringLiteral("eighth"));
    store.update_practice_time(riff, 15);
    store.update_metronome_everywhere(riff, 96, QStringLiteral("triplet"));
    store.add_asset_tag(riff, QStringLiteral("song"));
    store.add_asset_tag(scales, QStringLiteral("scales"));

    const Collection technique =
        store.create_collection(QStringLiteral("Technique"), {scales, link->id});
    store.update_collection_notes(technique.id, QStringLiteral("Slow and even before fast."));

    const Playlist warm_up =
        store.create_playlist(QStringLiteral("Warm-up"), QStringLiteral("Before every session"));
    store.add_to_playlist(warm_up.id, {technique.id}, QStringLiteral("collection"));
    store.add_to_playlist(warm_up.id, {scales});
    const Playlist repertoire = store.create_playlist(QStringLiteral("Repertoire"));
    store.add_to_playlist(repertoire.id, {riff, backing, link->id});
    // Written to the asset and to every entry that holds it, as the practice window saves it.
    store.update_asset_time_signature(riff, QStringLiteral("6/8"));
    store.update_asset_notes(riff, QStringLiteral("Shuffle feel; let the open strings ring."));

    const std::vector<PlaylistItem> warm_up_items = store.playlist_items(warm_up.id);
    store.update_playlist_item_time(warm_up_items.at(0).id, 5);
    store.update_playlist_item_notes(warm_up_items.at(1).id,
                                     QStringLiteral("Start at 60 and raise by 4."));
    const std::vector<PlaylistItem> repertoire_items = store.playlist_items(repertoire.id);
    store.update_playlist_item_time(repertoire_items.at(0).id, 20);
    store.update_playlist_item_notes(repertoire_items.at(1).id,
                                     QStringLiteral("Play along twice, then improvise."));

    // The archive lists the playlist archived last first.
    const Playlist routine = store.create_playlist(QStringLiteral("Old Routine"));
    store.add_to_playlist(routine.id, {scales, link->id});
    const Playlist jam = store.create_playlist(QStringLiteral("Blues Jam"));
    store.add_to_playlist(jam.id, {riff, backing});
    store.add_to_playlist(jam.id, {technique.id}, QStringLiteral("collection"));
    const Playlist recital = store.create_playlist(QStringLiteral("Spring Recital"));
    store.add_to_playlist(recital.id, {riff, scales});
    for (qint64 id : {routine.id, jam.id, recital.id})
        store.archive_playlist(id);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: korvane_demo_library DB_PATH\n");
        return 2;
    }
    const QFileInfo db(arguments[1]);
    // A demo written over a real library would mix into its rows.
    if (db.exists()) {
        std::fprintf(stderr, "%s already exists\n", qPrintable(db.filePath()));
        return 1;
    }
    QDir files(db.absoluteDir().filePath(QStringLiteral("demo-files")));
    try {
        if (!files.mkpath(QStringLiteral(".")))
            throw std::runtime_error("cannot create " + files.path().toStdString());
        Store store(db.filePath());
        fill_library(store, files);
    } catch (const ValueError& refusal) {
        std::fprintf(stderr, "%s\n", qPrintable(refusal.message()));
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
