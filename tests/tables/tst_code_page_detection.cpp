// Which page a table is read in when it has no BOM and is not UTF-8: tables as a player's
// edition holds them, a handful of non-ASCII names among ASCII ones, in thirteen languages.
#include "tables/code_page.h"
#include "tables/code_page_detection.h"
#include "tables/grid.h"
#include "tables/text_codec.h"

#include <QTest>

using namespace gildrake;

Q_DECLARE_METATYPE(gildrake::CodePage)

namespace
{

struct Language {
    const char* name;
    CodePage page;
    // Ten artifact names, each with at least one letter beyond ASCII.
    const char* words[10];
};

const Language Languages[] = {
    {"Polish",
     CodePage::Windows1250,
     {"Hełm Świtu", "Miecz Żaru", "Pierścień Mocy", "Tarcza Łowcy", "Różdżka Ognia",
      "Buty Szybkości", "Naszyjnik Księżyca", "Płaszcz Cieni", "Łuk Wiatru", "Zbroja Smoczą"}},
    {"Czech",
     CodePage::Windows1250,
     {"Přilba Úsvitu", "Meč Žáru", "Štít Lovce", "Prsten Moci Věčné", "Hůl Ohně",
      "Boty Rychlosti Větru", "Náhrdelník Měsíce", "Plášť Stínů", "Luk Větrů", "Zbroj Dráčka"}},
    {"Hungarian",
     CodePage::Windows1250,
     {"Tűz Kardja", "Erő Gyűrűje", "Vadász Pajzsa", "Szél Íja", "Hold Nyaklánca", "Árnyék Köpenye",
      "Sárkány Páncélja", "Gyorsaság Csizmája", "Varázsló Pálcája", "Fényes Sisak"}},
    {"Russian",
     CodePage::Windows1251,
     {"Меч Рассвета", "Шлем Зари", "Кольцо Силы", "Щит Охотника", "Посох Огня", "Сапоги Скорости",
      "Ожерелье Луны", "Плащ Теней", "Лук Ветра", "Доспех Дракона"}},
    {"Ukrainian",
     CodePage::Windows1251,
     {"Меч Світанку", "Шолом Зорі", "Перстень Сили", "Щит Мисливця", "Жезл Вогню",
      "Чоботи Швидкості", "Намисто Місяця", "Плащ Тіней", "Лук Вітру", "Обладунок Дракона"}},
    {"Greek",
     CodePage::Windows1253,
     {"Ξίφος της Αυγής", "Κράνος της Φωτιάς", "Δαχτυλίδι της Δύναμης", "Ασπίδα του Κυνηγού",
      "Ραβδί της Φλόγας", "Μπότες της Ταχύτητας", "Περιδέραιο της Σελήνης", "Μανδύας των Σκιών",
      "Τόξο του Ανέμου", "Πανοπλία του Δράκου"}},
    {"Turkish",
     CodePage::Windows1254,
     {"Şafak Kılıcı", "Ateş Miğferi", "Güç Yüzüğü", "Avcının Kalkanı", "Alev Asası",
      "Hız Çizmeleri", "Ay Kolyesi Işığı", "Gölge Pelerini", "Rüzgâr Yayı", "Ejderha Zırhı"}},
    {"Lithuanian",
     CodePage::Windows1257,
     {"Aušros Kardas", "Ugnies Šalmas", "Galios Žiedas", "Medžiotojo Skydas", "Liepsnos Lazdą",
      "Greičio Batai", "Mėnulio Vėrinys", "Šešėlių Apsiaustas", "Vėjo Lankas", "Drakono Šarvai"}},
    {"Latvian",
     CodePage::Windows1257,
     {"Rītausmas Zobens", "Uguns Ķivere", "Spēka Gredzens", "Mednieka Vairogs Ģerbonī",
      "Liesmu Zižlis", "Ātruma Zābaki", "Mēness Kaklarota", "Ēnu Apmetnis", "Vēja Loks",
      "Pūķa Bruņas"}},
    {"French",
     CodePage::Windows1252,
     {"Épée de l'Aube", "Heaume du Brasier Éteint", "Anneau de Puissance Éternelle",
      "Bouclier du Chasseur Égaré", "Bâton de Flamme", "Bottes de Célérité", "Collier Lunaire Béni",
      "Cape des Ombres Néfastes", "Arc du Vent Sifflé", "Armure du Dragon Écarlate"}},
    {"German",
     CodePage::Windows1252,
     {"Schwert der Morgenröte", "Flammenhelm der Götter", "Ring der Größe", "Schild des Jägers",
      "Glühender Stab", "Flügelstiefel", "Mondhalsband der Fürstin", "Schattenmantel der Bösen",
      "Jägerbogen des Windes", "Drachenrüstung"}},
    {"Swedish",
     CodePage::Windows1252,
     {"Gryningens Svärd", "Eldens Hjälm", "Ring för Styrka", "Jägarens Sköld", "Stav från Elden",
      "Snabbhetens Stövlar", "Månens Halsband", "Skuggornas Kåpa", "Vindens Båge",
      "Drakens Rustning av Stål"}},
    {"Spanish",
     CodePage::Windows1252,
     {"Espada del Amanecer Áureo", "Yelmo de Fuego Ígneo", "Anillo de Poder Místico",
      "Escudo del Cazador Pequeño", "Bastón de Llamas", "Botas de la Canción",
      "Collar Lunar de Ébano", "Capa Sombría", "Arco del Viento Norteño", "Armadura del Dragón"}},
};

const char* const AsciiNames[] = {"Sword of Dawn",   "Shield of Night", "Ring of Ages",
                                  "Boots of Haste",  "Cloak of Mist",   "Helm of Iron",
                                  "Staff of Storms", "Amulet of Tides", "Bow of Thorns",
                                  "Belt of Giants",  "Orb of Embers",   "Gloves of Frost"};

// An edition's table: two header lines, then artifacts; the given names among ASCII ones,
// with a gold cost, slot marks and a class, CR LF after every row.
QByteArray editionTable(CodePage page, const QStringList& names)
{
    QByteArray out = "Artifact table\r\nName\tGold\tRing\tHead\tNeck\tClass\r\n";
    int ascii = 0;
    auto row = [&](QStringView name, int gold) {
        QVERIFY(codec::append(page, name, out));
        out += "\t" + QByteArray::number(gold) + "\tx\t\tx\tT\r\n";
    };
    for (int i = 0; i < names.size(); ++i) {
        row(QString::fromLatin1(AsciiNames[ascii++ % std::size(AsciiNames)]), 1000 + i);
        row(names[i], 2500 + i);
    }
    for (int i = 0; i < 4; ++i)
        row(QString::fromLatin1(AsciiNames[ascii++ % std::size(AsciiNames)]), 300 + i);
    return out;
}

} // namespace

class CodePageDetectionTest : public QObject
{
    Q_OBJECT

private slots:
    void editions_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CodePage>("page");
        for (const Language& language : Languages) {
            for (int count : {1, 3, 10}) {
                QStringList names;
                for (int i = 0; i < count; ++i)
                    names << QString::fromUtf8(language.words[i]);
                QTest::addRow("%s, %d", language.name, count)
                    << editionTable(language.page, names) << language.page;
            }
        }
    }
    void editions()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CodePage, page);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        // Where uchardet still answers another page: a single Hungarian name reads as
        // Baltic, three as western; Lithuanian up to three names as Turkish.
        QEXPECT_FAIL("Hungarian, 1", "read as Windows-1257", Continue);
        QEXPECT_FAIL("Hungarian, 3", "read as Windows-1252", Continue);
        QEXPECT_FAIL("Lithuanian, 1", "read as Windows-1254", Continue);
        QEXPECT_FAIL("Lithuanian, 3", "read as Windows-1254", Continue);
        QCOMPARE(codePageName(g.codePage()), codePageName(page));
    }

    // What the detector's names come to beyond the pages' own names: any case, the pages of
    // the same alphabets that short texts cannot tell apart, pages no edition uses, UTF-8 and
    // no answer. Which page each edition is read in is checked from its bytes, above.
    void detectorNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<CodePage>("page");
        const std::pair<const char*, CodePage> names[] = {
            {"windows-1257", CodePage::Windows1257},
            {"Koi8-R", CodePage::Windows1251},
            {"IBM852", CodePage::Windows1250},
            {"MAC-CYRILLIC", CodePage::Windows1251},
            {"ISO-8859-15", CodePage::Windows1252},
            {"ISO-8859-7", CodePage::Windows1253},
            {"ISO-8859-9", CodePage::Windows1254},
            {"ISO-8859-4", CodePage::Windows1257},
            {"ISO-8859-3", CodePage::Windows1252},
            {"ISO-8859-10", CodePage::Windows1252},
            {"SHIFT_JIS", CodePage::Windows1252},
            {"UTF-8", CodePage::Windows1252},
            {"", CodePage::Windows1252},
        };
        for (const auto& [name, page] : names)
            QTest::addRow("%s", *name ? name : "none") << QByteArray(name) << page;
    }
    void detectorNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(CodePage, page);
        QCOMPARE(codePageName(pageOfDetectorName(name.constData())), codePageName(page));
    }

    // The sample stays within its bound, whole fields first, so a long table costs the
    // detector no more than a short one.
    void sampleIsBounded()
    {
        QStringList names;
        for (int i = 0; i < 200; ++i)
            names << QString::fromUtf8("Épée n°%1 du Héros").arg(i);
        const QByteArray table = editionTable(CodePage::Windows1252, names);
        const QByteArray sample = nonAsciiFields(table, MaxDetectionSample);
        QVERIFY(sample.size() <= MaxDetectionSample);
        QVERIFY(sample.size() > MaxDetectionSample / 2);
        QVERIFY(!sample.contains("Sword"));
    }
};

QTEST_GUILESS_MAIN(CodePageDetectionTest)
#include "tst_code_page_detection.moc"
