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

// Not among the editions above, whose tests keep their rows: a Cyrillic language beside
// Russian that the detector models on its own.
const Language Bulgarian = {"Bulgarian",
                            CodePage::Windows1251,
                            {"Меч на Зората", "Шлем на Огъня", "Пръстен на Силата", "Щит на Ловеца",
                             "Жезъл на Пламъка", "Ботуши на Бързината", "Огърлица на Луната",
                             "Наметало на Сенките", "Лък на Вятъра", "Броня на Дракона"}};

// A whole edition in one language: its names and the short descriptions of its artifacts.
struct Translation {
    const Language* language;
    const char* descriptions[4];
};

const Translation Translations[] = {
    {&Languages[9],
     {"Forgée à l'aube, elle luit faiblement près des falaises.",
      "Son porteur résiste au froid et à la fatigue.",
      "Œuvre d'un maître forgeron disparu depuis des siècles.",
      "Réservé aux héros dont la loyauté est éprouvée."}},
    {&Languages[12],
     {"Forjada al amanecer, brilla débilmente junto a los acantilados.",
      "Su portador resiste el frío y el cansancio.",
      "Obra de un herrero cuyo nombre se perdió hace siglos.",
      "Reservado a los héroes de corazón leal y valentía probada."}},
    {&Languages[10],
     {"Im Morgengrauen geschmiedet, glüht sie schwach an den Klippen.",
      "Ihr Träger widersteht Kälte und Müdigkeit.",
      "Das Werk eines längst vergessenen Schmieds aus dem Süden.",
      "Nur für Helden, deren Treue geprüft wurde; größer als jede Rüstung."}},
    {&Languages[0],
     {"Wykuty o świcie, lśni słabo przy urwiskach.", "Jego właściciel znosi zimno i zmęczenie.",
      "Dzieło kowala, którego imię zaginęło przed wiekami.",
      "Tylko dla bohaterów o wiernym sercu i odwadze."}},
    {&Languages[1],
     {"Ukován za úsvitu, slabě září u útesů.", "Jeho nositel odolává chladu a únavě.",
      "Dílo kováře, jehož jméno se ztratilo před staletími.",
      "Jen pro hrdiny, jejichž věrnost byla prověřena."}},
    {&Languages[2],
     {"Hajnalban kovácsolták, halványan dereng a sziklák mellett.",
      "Viselője ellenáll a hidegnek és a fáradtságnak.",
      "Egy régen elfeledett kovács műve a déli hegyekből.",
      "Csak hűséges szívű hősöknek, akiknek bátorsága próbát állt."}},
    {&Languages[3],
     {"Выкован на рассвете, слабо светится у скал.", "Его владелец не боится холода и усталости.",
      "Работа кузнеца, чьё имя забыто много веков назад.", "Только для героев с верным сердцем."}},
    {&Bulgarian,
     {"Изкован на зазоряване, свети слабо край скалите.", "Носителят му издържа на студ и умора.",
      "Дело на ковач, чието име е забравено преди векове.",
      "Само за герои с вярно сърце и доказана храброст."}},
    {&Languages[5],
     {"Σφυρηλατήθηκε την αυγή και λάμπει αμυδρά κοντά στους γκρεμούς.",
      "Ο κάτοχός του αντέχει στο κρύο και στην κούραση.",
      "Έργο ενός σιδερά που το όνομά του χάθηκε πριν από αιώνες.",
      "Μόνο για ήρωες με πιστή καρδιά και αποδεδειγμένο θάρρος."}},
    {&Languages[6],
     {"Şafakta dövülmüş, kayalıkların yanında hafifçe parlar.",
      "Taşıyıcısı soğuğa ve yorgunluğa dayanır.",
      "Adı yüzyıllar önce unutulmuş bir demircinin eseri.",
      "Yalnızca sadık yürekli ve cesareti kanıtlanmış kahramanlar için."}},
    {&Languages[7],
     {"Nukaltas auštant, silpnai šviečia prie uolų.", "Jo nešėjas atsparus šalčiui ir nuovargiui.",
      "Kalvio, kurio vardas pamirštas prieš šimtmečius, darbas.",
      "Tik didvyriams, kurių ištikimybė išbandyta."}},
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

// A translated table of `rows` artifacts: names and descriptions in the language, its slots
// and classes in ASCII. One row is a single name, nothing else beyond ASCII; `sameName`, every
// row that name alone.
QByteArray translatedTable(const Translation& t, int rows, bool sameName = false)
{
    QByteArray out = "Artifacts\r\nName\tGold\tRing\tHead\tNeck\tClass\tDescription\r\n";
    for (int r = 0; r < rows; ++r) {
        QString name = QString::fromUtf8(t.language->words[sameName ? 3 : (r * 7) % 10]);
        if (r >= 10 && !sameName)
            name += u' ' + QString::number(r / 10 + 1);
        const QString description = rows > 1 && !sameName
                                        ? QString::fromUtf8(t.descriptions[(r * 3 + r / 10) % 4])
                                        : QString();
        if (!codec::append(t.language->page, name, out) ||
            !codec::append(t.language->page, QStringLiteral("\t") + QString::number(500 + 25 * r),
                           out) ||
            !codec::append(t.language->page,
                           QStringLiteral("\tx\t\t\tT\t") + description + QStringLiteral("\r\n"),
                           out))
            qFatal("%s cannot hold a text of %s", qPrintable(codePageName(t.language->page)),
                   t.language->name);
    }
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

    // Translated tables from a single name to thousands of rows: what the detector is fed of
    // them finds the language's page.
    void translations_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CodePage>("page");
        for (const Translation& t : Translations) {
            for (int rows : {1, 3, 10, 100, 1000, 4000})
                QTest::addRow("%s, %d", t.language->name, rows)
                    << translatedTable(t, rows) << t.language->page;
            // A name repeated is read once, yet the rows it fills still count as many fields.
            for (int rows : {4, 1000})
                QTest::addRow("%s, one name in %d rows", t.language->name, rows)
                    << translatedTable(t, rows, true) << t.language->page;
        }
        // Descriptions long enough to fill the sample in two fields, with quotes and a dash that
        // are no letters: the sample is full, not short, whatever its count of fields.
        const QString story = QString::fromUtf8(
            "Выкован на рассвете мастером северных гор, этот клинок «Бастион» слабо светится у "
            "скал и хранит владельца от холода, усталости и страха — так говорят старые кузнецы, "
            "что помнят три зимы осады и долгую дорогу через перевал к морю");
        for (bool cyrillicNames : {false, true}) {
            QByteArray bytes = "Name\tGold\tDescription\r\n";
            for (int r = 0; r < 20; ++r) {
                const QString name = cyrillicNames ? QString::fromUtf8(Languages[3].words[r % 10])
                                                   : QString::fromLatin1(AsciiNames[r % 12]);
                QVERIFY(codec::append(CodePage::Windows1251,
                                      name + u'\t' + QString::number(100 * r) + u'\t' + story +
                                          QStringLiteral("\r\n"),
                                      bytes));
            }
            QTest::addRow("Russian descriptions of %lld bytes, %s names", qlonglong(story.size()),
                          cyrillicNames ? "Russian" : "English")
                << bytes << CodePage::Windows1251;
        }
    }
    void translations()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CodePage, page);
        Grid g;
        QVERIFY(g.loadBytes(bytes).ok());
        // As in the editions above, one name alone can read as another page; so does a French
        // name of letters that Windows-1250 shares, repeated.
        QEXPECT_FAIL("Hungarian, 1", "read as Windows-1257", Continue);
        QEXPECT_FAIL("Lithuanian, 1", "read as Windows-1254", Continue);
        QEXPECT_FAIL("French, one name in 4 rows", "read as Windows-1250", Continue);
        QEXPECT_FAIL("French, one name in 1000 rows", "read as Windows-1250", Continue);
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
