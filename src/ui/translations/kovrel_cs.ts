<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The windows' captions in Czech: the captions of the windows' own descriptions. -->
<TS version="2.1" language="cs_CZ" sourcelanguage="en">
<context>
    <name>TMainForm</name>
    <message>
        <source>&amp;Add server...</source>
        <translation>Přid&amp;at server...</translation>
    </message>
    <message>
        <source>Rem&amp;ove</source>
        <translation>&amp;Odstranit</translation>
    </message>
    <message>
        <source>&amp;Edit...</source>
        <translation>&amp;Editovat...</translation>
    </message>
    <message>
        <source>Cha&amp;nge...</source>
        <translation>Změ&amp;nit...</translation>
    </message>
    <message>
        <source>&amp;Play!</source>
        <translation>&amp;Pařit!</translation>
    </message>
    <message>
        <source>Path to WoW:</source>
        <translation>Cesta k WoW:</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Server adress</source>
        <translation>Adresa serveru:</translation>
    </message>
    <message>
        <source>Preloader/C-D</source>
        <translation>Preloader/C-D:</translation>
    </message>
    <message>
        <source>Server comments:</source>
        <translation>Popis:</translation>
    </message>
    <message>
        <source>Alternative WoW location:</source>
        <translation>Alternativní umístění WoW:</translation>
    </message>
    <message>
        <source>Additional options</source>
        <translation>Další možnosti</translation>
    </message>
    <message>
        <source>Clear WDB folder</source>
        <translation>Vyprázdnit složku WDB</translation>
    </message>
    <message>
        <source>Clear WTF folder</source>
        <translation>Vyprázdnit složku WTF</translation>
    </message>
    <message>
        <source>Clear Screenshots folder</source>
        <translation>Vyprázdnit složku Screenshots</translation>
    </message>
</context>
<context>
    <name>TAddForm</name>
    <message>
        <source>Add/Edit server...</source>
        <translation>Přidat/Editovat server...</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Přidat</translation>
    </message>
    <message>
        <source>Server name:</source>
        <translation>Název serveru:</translation>
    </message>
    <message>
        <source>Server adress:</source>
        <translation>Adresa serveru:</translation>
    </message>
    <message>
        <source>Server comments:</source>
        <translation>Popis serveru:</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Storno</translation>
    </message>
    <message>
        <source>&amp;Uses preloader/C-D</source>
        <translation>Používá preloader/CD</translation>
    </message>
    <message>
        <source>Alternative WoW location:</source>
        <translation>Alternativní umístění WoW</translation>
    </message>
    <message>
        <source>&amp;Search...</source>
        <translation>Najít...</translation>
    </message>
</context>
</TS>
