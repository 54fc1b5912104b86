// The windows' texts in Czech: each English text or template beside its Czech
// form, which keeps the template's %1 to %9. Counts are written "položek: 3"
// so one form serves every number. The captions of the window descriptions
// have their Czech in the front ends' caption translations.
#include "maintenance/wtf_snapshots.h"
#include "translations.h"

namespace kovrel::window {

namespace {

// The English side is the key: it has to be the text the callers pass, such as "Used" or ", locale
// %1" in the client places window, so a changed wording there must be changed here too. Adjacent
// literals join with nothing between them, which is why pieces end in a space. Fragments like "
// and %1 more" and "; and " carry their own spaces and punctuation because they are joined to
// other text. Placeholders go by number, not position: "Exported %1 server to %2." becomes "Do %2
// exportován %1 server.", with the file first and the count second.
const TextForm kCzech[] = {
    // The main window: status, details, Play's tooltip, the accessible names.
    {"Connecting - N/A", "Připojování - N/A"},
    {"Online", "Dostupný"},
    {"Offline", "Nedostupný"},
    {"%1 ms", "%1 ms"},
    {"Online, %1", "Dostupný, %1"},
    {"Offline: %1", "Nedostupný: %1"},
    {"Yes", "Ano"},
    {"No", "Ne"},
    {"Choose the game under Path to WoW first: Play stays off until it is set, even for a server with its "
     "own "
     "executable.",
     "Nejdřív vyberte hru v Cesta k WoW: Pařit! zůstane vypnuté, dokud není nastavená, i u serveru s "
     "vlastním "
     "spustitelným souborem."},
    {"Additional options", "Další možnosti"},
    {"Servers", "Servery"},
    {"Show details", "Zobrazit podrobnosti"},
    {"Hide details", "Skrýt podrobnosti"},
    {"Alternative WoW location", "Alternativní umístění WoW"},
    {"Preloader/C-D", "Preloader/C-D"},
    // The options menu's newer items.
    {"Check every server", "Kontrolovat všechny servery"},
    {"Restore WTF folder...", "Obnovit složku WTF..."},
    {"Where the client looks...", "Kam se klient dívá..."},
    {"Import...", "Importovat..."},
    {"Export...", "Exportovat..."},
    {"Wine...", "Wine..."},
    {"Empty the cache when switching servers", "Vyprázdnit cache při změně serveru"},
    // The server dialog.
    {"&Add", "&Přidat"},
    {"&Save", "&Uložit"},
    {"This name cannot be kept in the settings file: it has characters that the system's code page lacks.",
     "Tento název nelze uložit do souboru nastavení: obsahuje znaky, které kódová stránka systému nemá."},
    {"This address cannot be kept in the settings file: it has characters that the system's code page lacks.",
     "Tuto adresu nelze uložit do souboru nastavení: obsahuje znaky, které kódová stránka systému nemá."},
    {"This comment cannot be kept in the settings file: it has characters that the system's code page lacks.",
     "Tento popis nelze uložit do souboru nastavení: obsahuje znaky, které kódová stránka systému nemá."},
    {"This preloader's path cannot be kept in the settings file: it has characters that the system's code "
     "page "
     "lacks.",
     "Tuto cestu k preloaderu nelze uložit do souboru nastavení: obsahuje znaky, které kódová stránka "
     "systému "
     "nemá."},
    {"This alternative path cannot be kept in the settings file: it has characters that the system's code "
     "page "
     "lacks.",
     "Tuto alternativní cestu nelze uložit do souboru nastavení: obsahuje znaky, které kódová stránka "
     "systému "
     "nemá."},
    // Play.
    {"no game executable is set; choose one under Path to WoW",
     "není nastaven spustitelný soubor hry; vyberte ho v Cesta k WoW"},
    {"Server %1 has no address; give it one with Edit.", "Server %1 nemá adresu; zadejte ji přes Editovat."},
    {"%1 does not exist!", "%1 neexistuje!"},
    {"%1. Nothing was written or started.", "%1. Nic nebylo zapsáno ani spuštěno."},
    {"Unable to empty the cache folder %1 before playing another server. Nothing was written or started.",
     "Složku cache %1 nelze před hraním jiného serveru vyprázdnit. Nic nebylo zapsáno ani spuštěno."},
    {"%1. The game's files name the server, but the server last played there could not be kept, so the game "
     "was "
     "not started.",
     "%1. Soubory hry server uvádějí, ale naposledy hraný server se nepodařilo uložit, a tak hra nebyla "
     "spuštěna."},
    {"%1 is running; it rewrites WTF/Config.wtf when it exits. Close it first.",
     "%1 běží; při ukončení přepíše WTF/Config.wtf. Nejdřív ho zavřete."},
    {"Unable to execute WoW or preloader/C-D.", "Nelze spustit WoW ani preloader/C-D."},
    {"%1 was ended at once by signal %2.", "%1 byl hned ukončen signálem %2."},
    {"%1 ended at once with exit status %2.", "%1 hned skončil s návratovým kódem %2."},
    {"It wrote last:", "Naposledy vypsal:"},
    {"This Wine prefix was made without Wine's 32-bit part, and installing it later does not mend the "
     "prefix: "
     "make a new prefix for this game (README, \"32-bit Wine on Debian\").",
     "Tento prefix Wine vznikl bez 32bitové části Wine a její pozdější instalace ho nespraví: vytvořte pro "
     "tuto "
     "hru nový prefix (README, \"32-bit Wine on Debian\")."},
    {"All it wrote is kept in %1.", "Vše, co vypsal, je uloženo v %1."},
    {"%1 is running. It rewrites WTF/Config.wtf when it exits, which undoes the server change. Play anyway?",
     "%1 běží. Při ukončení přepíše WTF/Config.wtf, čímž změnu serveru vrátí. Přesto hrát?"},
    // The folder care.
    {"Error", "Chyba"},
    {"Information", "Informace"},
    {"Confirmation", "Potvrzení"},
    {"In the WDB folder is stored the game cache. If you clear it, the game will try to create it again, "
     "which "
     "may cause a little data transmission rise when playing.\r\rAre you sure?",
     "Ve složce WDB je uložena cache hry. Když ji vyprázdníte, hra se ji pokusí vytvořit znovu, což může při "
     "hraní mírně zvýšit přenos dat.\r\rOpravdu?"},
    {"In the WTF folder is stored all the game and addons configuration. This configuration will be "
     "lost.\r\rAre you sure?",
     "Ve složce WTF je uloženo veškeré nastavení hry a doplňků. Toto nastavení bude ztraceno.\r\rOpravdu?"},
    {"Really delete all ingame screenshots stored in the Screenshots folder?",
     "Opravdu smazat všechny snímky obrazovky ze hry uložené ve složce Screenshots?"},
    {"1 entry kept", "ponechána 1 položka"},
    {"%1 entries kept", "ponecháno položek: %1"},
    {"%1 is running. Close it before the WTF folder is cleared.",
     "%1 běží. Zavřete ho, než se složka WTF vyprázdní."},
    {"%1 is running. Close it before the Screenshots folder is cleared.",
     "%1 běží. Zavřete ho, než se složka Screenshots vyprázdní."},
    {"%1 is running. Close it before the WTF folder is restored.",
     "%1 běží. Zavřete ho, než se složka WTF obnoví."},
    {"%1 is running. Close it before the folder is changed.", "%1 běží. Zavřete ho, než se složka změní."},
    {"What it held before is kept in %1.", "Co v ní bylo předtím, je uloženo v %1."},
    {"Not everything could be put back.", "Nepodařilo se vrátit všechno."},
    {"Folder was restored.", "Složka byla obnovena."},
    {"Folder was cleared.", "Složka byla vyprázdněna."},
    {"Moved to the trash.", "Přesunuto do koše."},
    {"A copy is kept in %1.", "Kopie je uložena v %1."},
    {"The others were moved to the trash.", "Ostatní byly přesunuty do koše."},
    {"An error occured when deleting.", "Při mazání došlo k chybě."},
    {"Path not found. Folder probably does not exist.", "Cesta nenalezena. Složka asi neexistuje."},
    {maintenance::kSnapshotsBusy,
     "Jiný Kovrel právě vyprazdňuje nebo obnovuje složku WTF této hry. Zkuste to znovu, až skončí."},
    {"The WTF folder could not be copied, so nothing was changed.",
     "Složku WTF se nepodařilo zkopírovat, a tak se nic nezměnilo."},
    {"The WTF folder could not be copied, so nothing was deleted.",
     "Složku WTF se nepodařilo zkopírovat, a tak se nic nesmazalo."},
    {"No copy of this game's WTF folder has been kept yet.", "Kopie složky WTF této hry zatím není uložena."},
    {"%1 moved to the trash; 1 entry left in the folder.",
     "Přesunuto do koše: %1; ve složce zůstala 1 položka."},
    {"%1 moved to the trash; %2 entries left in the folder.",
     "Přesunuto do koše: %1; položek ponechaných ve složce: %2."},
    {"1 entry of the Screenshots folder cannot be moved to the trash.\r\rDelete it for good?",
     "1 položku ze složky Screenshots nelze přesunout do koše.\r\rSmazat ji natrvalo?"},
    {"%1 entries of the Screenshots folder cannot be moved to the trash.\r\rDelete them for good?",
     "Položky ze složky Screenshots nelze přesunout do koše (počet: %1).\r\rSmazat je natrvalo?"},
    // The informative lines under the clearing questions.
    {"A copy is kept; Restore WTF folder... puts it back.",
     "Kopie se uloží; Obnovit složku WTF... ji vrátí."},
    {"They go to the trash.", "Přesunou se do koše."},
    {"Nothing is kept: the game makes its cache anew.", "Nic se neuchová: hra si cache vytvoří znovu."},
    {"%1 already in your list.", "Již v seznamu: %1."},
    {"Restore WTF folder", "Obnovit složku WTF"},
    {"Which copy of the WTF folder should be put back? What the folder holds now is kept as a copy first.",
     "Kterou kopii složky WTF vrátit? To, co složka obsahuje teď, se nejdřív uloží jako kopie."},
    {"1 file", "1 soubor"},
    {"%1 files", "souborů: %1"},
    {"%1 bytes", "%1 B"},
    // Import and export.
    {"Left out %1 server whose name holds a line break or a NUL.",
     "Vynechán %1 server, jehož název obsahuje konec řádku nebo znak NUL."},
    {"Left out %1 servers whose names hold a line break or a NUL.",
     "Vynechané servery, jejichž názvy obsahují konec řádku nebo znak NUL: %1."},
    {"%1 adds no server.", "%1 nepřidává žádný server."},
    {"%1 names no server: it has no set realmlist or SET portal line.",
     "%1 neuvádí žádný server: nemá řádek set realmlist ani SET portal."},
    {" and %1 more", " a další (%1)"},
    {"Added %1 server: %2.", "Přidán %1 server: %2."},
    {"Added %1 servers: %2.", "Přidané servery (%1): %2."},
    {"Exported %1 server to %2.", "Do %2 exportován %1 server."},
    {"Exported %1 servers to %2.", "Do %2 exportováno serverů: %1."},
    {"Left out, as no set realmlist line can carry their address: %1.",
     "Vynecháno, protože jejich adresu žádný řádek set realmlist nepojme: %1."},
    // Wine.
    {"Wine", "Wine"},
    {"No Wine will start the game.", "Hru nespustí žádné Wine."},
    {"&Choose...", "&Vybrat..."},
    {"&Automatic", "&Automaticky"},
    {"Programs", "Programy"},
    {"Chosen here (Wine= in kovrel.ini).", "Vybráno zde (Wine= v kovrel.ini)."},
    {"Set by the WINE variable.", "Nastaveno proměnnou WINE."},
    {"The Wine runner of this game's Lutris configuration.", "Wine z nastavení této hry v Lutrisu."},
    {"The wine found on PATH.", "Wine nalezené v PATH."},
    {"This game's prefix belongs to Steam's Proton: umu-run starts it.",
     "Prefix této hry patří Protonu ze Steamu: spouští ji umu-run."},
    {"Wine is not installed (no wine on PATH)", "Wine není nainstalováno (v PATH žádné wine není)"},
    {"Windows programs start without Wine here", "Programy pro Windows se zde spouštějí bez Wine"},
    {"This program cannot start the game: %1", "Tento program hru spustit nemůže: %1"},
    // Where the client looks.
    {"Where the client looks", "Kam se klient dívá"},
    {"Places the client reads its server from", "Místa, odkud klient čte svůj server"},
    {"Place", "Místo"},
    {"Holds now", "Obsahuje teď"},
    {"Client", "Klient"},
    {"State", "Stav"},
    {"&Make them right", "&Opravit"},
    {"&Close", "&Zavřít"},
    {"Client version unknown", "Verze klienta neznámá"},
    {", locale %1", ", jazyk %1"},
    {"Used", "Používá"},
    {"(none)", "(žádný)"},
    {"(nothing)", "(nic)"},
    {"points here", "ukazuje sem"},
    {"stale", "zastaralé"},
    {"missing", "chybí"},
    {"conflicting", "v rozporu"},
    {"unreadable: %1", "nečitelné: %1"},
    {"; and ", "; a "},
    {"Every place points at %1.", "Všechna místa ukazují na %1."},
    {"Every place points at %1, but this client still needs %2.",
     "Všechna místa ukazují na %1, ale tento klient ještě potřebuje %2."},
    {"%1 of %2 place does not point at %3", "Na %3 neukazuje míst: %1 z %2"},
    {"%1 of %2 places does not point at %3", "Na %3 neukazuje míst: %1 z %2"},
    {"%1 of %2 places do not point at %3", "Na %3 neukazuje míst: %1 z %2"},
    {", and this client also needs %1.", ", a tento klient navíc potřebuje %1."},
    {"a patched executable (one with \"patched\" in its name) or a launcher that patches the client, set as "
     "this "
     "server's preloader",
     "upravený spustitelný soubor (s \"patched\" v názvu) nebo spouštěč, který klienta upraví, nastavený "
     "jako "
     "preloader tohoto serveru"},
    {"a launcher that patches the client as it starts it, set as this server's preloader",
     "spouštěč, který klienta při spuštění upraví, nastavený jako preloader tohoto serveru"},
    {"a host name: the launcher accepts a bare IP address only for a server on this machine",
     "název hostitele: spouštěč přijme samotnou IP adresu jen u serveru na tomto počítači"},
    {"the address names no port: the client connects to port %1",
     "adresa neuvádí port: klient se připojí na port %1"},
    {"Patched executable or launcher", "Upravený spustitelný soubor nebo spouštěč"},
    {"Patching launcher", "Upravující spouštěč"},
    {"Host name", "Název hostitele"},
    {"Port", "Port"},
    {"note", "poznámka"},
    {"yes", "ano"},
    {"needed", "potřeba"},
    {"%1 is running. It rewrites WTF/Config.wtf when it exits, which undoes the change. Make them right "
     "anyway?",
     "%1 běží. Při ukončení přepíše WTF/Config.wtf, čímž změnu vrátí. Přesto opravit?"},
    // The file dialogs and the error report.
    {"Server lists", "Seznamy serverů"},
    {"There is not enough memory for this.", "Na tohle není dost paměti."},
    {"Unknown error.", "Neznámá chyba."},
    // Refusals the core composes as one text; their parts are said in Czech in turn.
    {"Unable to write %1: %2", "Nelze zapsat %1: %2"},
    {"Unable to write to %1", "Nelze zapsat do %1"},
    {"Unable to write to %1: %2", "Nelze zapsat do %1: %2"},
    {"Unable to read %1: %2", "Nelze přečíst %1: %2"},
    {"%1 is too large (%2 MB)", "%1 je příliš velký (%2 MB)"},
    {"%1 is a link to %2, outside the game folder: Kovrel writes only inside the game folder, so nothing was "
     "written.",
     "%1 je odkaz na %2 mimo složku hry: Kovrel zapisuje jen do složky hry, a tak nezapsal nic."},
    {"%1 cannot be written (%2): start Kovrel as administrator, or move the game out of %3.",
     "%1 nelze zapsat (%2): spusťte Kovrel jako správce, nebo přesuňte hru mimo %3."},
    {"the address holds a double quote", "adresa obsahuje uvozovky"},
    {"not a program (no execute permission)", "není to program (chybí právo ke spuštění)"},
    {"not a program", "není to program"},
    {"%1 is not a program", "%1 není program"},
    {"%1 cannot be found", "%1 nelze najít"},
    {"%1 belongs to another user", "%1 patří jinému uživateli"},
    {"other users can change %1", "jiní uživatelé mohou %1 měnit"},
    {"other users can put another program in place of %1", "jiní uživatelé mohou místo %1 dát jiný program"},
    {"Wine is not started: %1", "Wine se nespustí: %1"},
    {"umu-run is not started: %1", "umu-run se nespustí: %1"},
    {"The Wine set in kovrel.ini (Wine=%1) is not a program",
     "Wine nastavené v kovrel.ini (Wine=%1) není program"},
    {"The Wine set in the WINE variable (%1) is not a program",
     "Wine nastavené v proměnné WINE (%1) není program"},
    {"This 32-bit game needs the 32-bit part of Wine, which %1 lacks: set Wine= in kovrel.ini to a Wine that "
     "runs 32-bit programs",
     "Tato 32bitová hra potřebuje 32bitovou část Wine, která %1 chybí: nastavte v kovrel.ini Wine= na Wine, "
     "které 32bitové programy spouští"},
    {"This 32-bit game cannot run in the Wine prefix %1: it was made without Wine's 32-bit part (its "
     "drive_c/windows/syswow64 holds no kernel32.dll), and installing that part later does not add it. Move "
     "it "
     "aside and let Wine make it anew:\n%2",
     "Tato 32bitová hra v prefixu Wine %1 neběží: vznikl bez 32bitové části Wine (jeho "
     "drive_c/windows/syswow64 neobsahuje kernel32.dll) a pozdější instalace té části ji nedoplní. Odsuňte "
     "ho a nechte Wine vytvořit nový:\n%2"},
    {"This 32-bit game cannot run in the Wine prefix %1: it was made without Wine's 32-bit part (its "
     "drive_c/windows/syswow64 holds no kernel32.dll), and installing that part later does not add it. Make "
     "a "
     "new prefix and move the game into it:\n%2\nthen choose %3 under Path to WoW.",
     "Tato 32bitová hra v prefixu Wine %1 neběží: vznikl bez 32bitové části Wine (jeho "
     "drive_c/windows/syswow64 neobsahuje kernel32.dll) a pozdější instalace té části ji nedoplní. Vytvořte "
     "nový prefix a přesuňte do něj hru:\n%2\npak v Cesta k WoW vyberte %3."},
};

}  // namespace

// Gives other sources their way to the table, which is private to this one. The span copies
// nothing and stays valid for as long as the program runs, because the table has static storage.
// The pairs come in the order written above, grouped by window or task and not sorted, so a search
// cannot assume alphabetical order.
std::span<const TextForm> czechForms()
{
    // The span takes its length from the array's type, so a pair added to the table is included
    // with no count to update. Several English keys may share one Czech text, as the singular and
    // plural forms of "%1 of %2 places do not point at %3" do: with 1, 2 and "Realm" the Czech
    // reads "Na Realm neukazuje míst: 1 z 2". Each English form still needs its own pair.
    return kCzech;
}

}  // namespace kovrel::window
