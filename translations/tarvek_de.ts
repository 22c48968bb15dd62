<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>ConnectSequence</name>
    <message>
        <source>Failed to connect to device at </source>
        <translation>Keine Verbindung zum Gerät unter </translation>
    </message>
    <message>
        <source>Error getting slot ids: </source>
        <translation>Fehler beim Lesen der Modulkennungen: </translation>
    </message>
    <message>
        <source>Module configuration mismatch detected</source>
        <translation>Modulbestückung stimmt nicht überein</translation>
    </message>
    <message>
        <source>Error getting slot config: </source>
        <translation>Fehler beim Lesen der Modulkonfiguration: </translation>
    </message>
    <message numerus="yes">
        <source>%n additional module(s) detected</source>
        <translation>
            <numerusform>%n zusätzliches Modul erkannt</numerusform>
            <numerusform>%n zusätzliche Module erkannt</numerusform>
        </translation>
    </message>
    <message>
        <source>Error getting systemConfig: </source>
        <translation>Fehler beim Lesen der Systemkonfiguration: </translation>
    </message>
    <message>
        <source>Error checking device configuration: </source>
        <translation>Fehler beim Prüfen der Gerätekonfiguration: </translation>
    </message>
    <message>
        <source>Configuration sent successfully</source>
        <translation>Konfiguration erfolgreich gesendet</translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <source>Will be saved as: %1</source>
        <translation>Wird gespeichert als: %1</translation>
    </message>
</context>
<context>
    <name>FirmwareImage</name>
    <message>
        <source>No file selected</source>
        <translation>Keine Datei gewählt</translation>
    </message>
    <message>
        <source>Invalid firmware file: Invalid version</source>
        <translation>Ungültige Firmware-Datei: ungültige Version</translation>
    </message>
    <message>
        <source>Invalid firmware file</source>
        <translation>Ungültige Firmware-Datei</translation>
    </message>
    <message>
        <source>Bin file imported: </source>
        <translation>Firmware-Datei geladen: </translation>
    </message>
    <message>
        <source>%1 bytes (%2 MiB)</source>
        <translation>%1 Byte (%2 MiB)</translation>
    </message>
    <message>
        <source>The file is too short: it has %1 bytes; a firmware image has at least %2.</source>
        <translation>Die Datei ist zu kurz: Sie hat %1 Byte; ein Firmware-Image hat mindestens %2.</translation>
    </message>
    <message>
        <source>The file has no TARVEK firmware header (&quot;TAR&quot; and the version at byte %1): it is not a firmware image for this coupler.</source>
        <translation>Die Datei hat keinen TARVEK-Firmware-Header („TAR“ und die Version an Byte %1): Sie ist kein Firmware-Image für diesen Koppler.</translation>
    </message>
    <message>
        <source>Invalid firmware file: too large</source>
        <translation>Ungültige Firmware-Datei: zu groß</translation>
    </message>
    <message>
        <source>The file is too large: it has %1; the coupler takes at most %2.</source>
        <translation>Die Datei ist zu groß: Sie hat %1; der Koppler nimmt höchstens %2 an.</translation>
    </message>
    <message>
        <source>The file has a firmware header but not the TARVEK signature: it is not a signed image for this coupler.</source>
        <translation>Die Datei hat einen Firmware-Header, aber nicht die TARVEK-Signatur: Sie ist kein signiertes Image für diesen Koppler.</translation>
    </message>
</context>
<context>
    <name>RegisterMapCsv</name>
    <message>
        <source>Save CSV file</source>
        <translation>CSV-Datei speichern</translation>
    </message>
    <message>
        <source>Error exporting CSV file: </source>
        <translation>Fehler beim Exportieren der CSV-Datei: </translation>
    </message>
</context>
<context>
    <name>StationFiles</name>
    <message>
        <source>No slots found</source>
        <translation>Keine Steckplätze vorhanden</translation>
    </message>
    <message>
        <source>Save configuration file</source>
        <translation>Stationsdatei speichern</translation>
    </message>
    <message>
        <source>Error to save: </source>
        <translation>Fehler beim Speichern: </translation>
    </message>
    <message>
        <source>Saved configuration to file</source>
        <translation>Konfiguration in Datei gespeichert</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Keine Datei gewählt</translation>
    </message>
    <message>
        <source>Configuration imported from file</source>
        <translation>Konfiguration aus Datei importiert</translation>
    </message>
</context>
<context>
    <name>couplertexts</name>
    <message>
        <source>Offline Mode</source>
        <translation>Offline-Modus</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Initialisierung</translation>
    </message>
    <message>
        <source>Waiting Configuration</source>
        <translation>Wartet auf Konfiguration</translation>
    </message>
    <message>
        <source>Operation OK</source>
        <translation>Betrieb OK</translation>
    </message>
    <message>
        <source>Suspended</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Watchdog Timeout</source>
        <translation>Watchdog abgelaufen</translation>
    </message>
    <message>
        <source>Slot Mismatch</source>
        <translation>Steckplätze abweichend</translation>
    </message>
    <message>
        <source>Unknown Status</source>
        <translation>Unbekannter Status</translation>
    </message>
    <message>
        <source>Disable Outputs</source>
        <translation>Ausgänge abschalten</translation>
    </message>
    <message>
        <source>Hold Last State</source>
        <translation>Letzten Zustand halten</translation>
    </message>
    <message>
        <source>Analog Timeout Value</source>
        <translation>Analoger Ersatzwert</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Disable outputs</source>
        <translation>Ausgänge abschalten</translation>
    </message>
    <message>
        <source>All outputs will be turned off</source>
        <translation>Alle Ausgänge werden abgeschaltet</translation>
    </message>
    <message>
        <source>Hold last state</source>
        <translation>Letzten Zustand halten</translation>
    </message>
    <message>
        <source>Outputs maintain their last known values</source>
        <translation>Ausgänge behalten ihren letzten Wert</translation>
    </message>
    <message>
        <source>Set Analog Timeout Values</source>
        <translation>Analoge Ersatzwerte setzen</translation>
    </message>
    <message>
        <source>Digital outputs held, 
Analog outputs set to timeout values as configured</source>
        <translation>Digitale Ausgänge halten ihren Wert, 
analoge Ausgänge gehen auf die eingestellten Ersatzwerte</translation>
    </message>
    <message>
        <source>DHCP Configuration Warning</source>
        <translation>Warnung zur DHCP-Konfiguration</translation>
    </message>
    <message>
        <source>Device is currently configured for DHCP instead of a static IP address.</source>
        <translation>Das Gerät bezieht seine Adresse derzeit per DHCP statt über eine feste IP-Adresse.</translation>
    </message>
    <message>
        <source>This may cause connectivity issues after device restart.</source>
        <translation>Nach einem Neustart des Geräts kann die Verbindung dadurch verloren gehen.</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>modules</name>
    <message>
        <source>Low Side Burnout Min Scale in Celsius</source>
        <translation>Drahtbruch unten: Messbereichsanfang in Celsius</translation>
    </message>
    <message>
        <source>High Side Burnout Max Scale in Celsius</source>
        <translation>Drahtbruch oben: Messbereichsende in Celsius</translation>
    </message>
    <message>
        <source>Low Side Burnout Min Scale in Fahrenheit</source>
        <translation>Drahtbruch unten: Messbereichsanfang in Fahrenheit</translation>
    </message>
    <message>
        <source>High Side Burnout Max Scale in Fahrenheit</source>
        <translation>Drahtbruch oben: Messbereichsende in Fahrenheit</translation>
    </message>
    <message>
        <source>Integer and Decimal</source>
        <translation>Ganzzahl und Nachkommastellen</translation>
    </message>
    <message>
        <source>Low Side Burnout (Min Scale)</source>
        <translation>Unten (Bereichsanfang)</translation>
    </message>
    <message>
        <source>High Side Burnout (Max Scale)</source>
        <translation>Oben (Bereichsende)</translation>
    </message>
    <message>
        <source>Celsius</source>
        <translation>Celsius</translation>
    </message>
    <message>
        <source>Fahrenheit</source>
        <translation>Fahrenheit</translation>
    </message>
    <message>
        <source>Discrete Inputs</source>
        <translation>Digitaleingänge</translation>
    </message>
    <message>
        <source>Discrete Outputs</source>
        <translation>Digitalausgänge</translation>
    </message>
    <message>
        <source>Discrete Combo</source>
        <translation>Digital kombiniert</translation>
    </message>
    <message>
        <source>Analog Inputs</source>
        <translation>Analogeingänge</translation>
    </message>
    <message>
        <source>Analog Outputs</source>
        <translation>Analogausgänge</translation>
    </message>
    <message>
        <source>Analog Combo</source>
        <translation>Analog kombiniert</translation>
    </message>
</context>
<context>
    <name>tarvek::AboutDialog</name>
    <message>
        <source>Save Diagnostic Log</source>
        <translation>Diagnoseprotokoll speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>Diagnostic log not saved: </source>
        <translation>Diagnoseprotokoll nicht gespeichert: </translation>
    </message>
    <message>
        <source>Diagnostic log saved to </source>
        <translation>Diagnoseprotokoll gespeichert unter </translation>
    </message>
    <message>
        <source>About TARVEK Configurator</source>
        <translation>Über TARVEK Configurator</translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>The new language is used from the next start.</source>
        <translation>Die neue Sprache gilt ab dem nächsten Programmstart.</translation>
    </message>
    <message>
        <source>Documentation and Tutorials:</source>
        <translation>Dokumentation und Anleitungen:</translation>
    </message>
    <message>
        <source>Learn more about Velmora-Works:</source>
        <translation>Mehr über Velmora-Works:</translation>
    </message>
    <message>
        <source>Support:</source>
        <translation>Support:</translation>
    </message>
    <message>
        <source>For support, please visit our forum at:</source>
        <translation>Hilfe finden Sie in unserem Forum:</translation>
    </message>
    <message>
        <source>Or contact us by email:</source>
        <translation>Oder schreiben Sie uns eine E-Mail:</translation>
    </message>
    <message>
        <source>Third-Party Licenses</source>
        <translation>Lizenzen von Drittanbietern</translation>
    </message>
    <message>
        <source>This software uses the following third-party libraries:</source>
        <translation>Diese Software verwendet folgende Bibliotheken von Drittanbietern:</translation>
    </message>
    <message>
        <source>Diagnostic Log</source>
        <translation>Diagnoseprotokoll</translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation>Protokollordner öffnen</translation>
    </message>
    <message>
        <source>Cannot open </source>
        <translation>Kann nicht geöffnet werden: </translation>
    </message>
    <message>
        <source>Save Diagnostic Log…</source>
        <translation>Diagnoseprotokoll speichern…</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>tarvek::AddSlotDialog</name>
    <message>
        <source>Add a Slot</source>
        <translation>Steckplatz hinzufügen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Maximum number of slots reached</source>
        <translation>Höchstzahl an Steckplätzen erreicht</translation>
    </message>
</context>
<context>
    <name>tarvek::AnalogOutputConfigWidget</name>
    <message>
        <source>Set Analog Timeout Value</source>
        <translation>Analoge Ersatzwerte einstellen</translation>
    </message>
    <message>
        <source>When watchdog timeout behavior is set to stop mode, 
analog outputs will be set to the values configured here</source>
        <translation>Ist beim Ablauf des Watchdogs der Stoppmodus eingestellt, 
gehen die analogen Ausgänge auf die hier eingestellten Werte</translation>
    </message>
    <message>
        <source>Valid range: 0-4095</source>
        <translation>Gültiger Bereich: 0–4095</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>Kanal %1</translation>
    </message>
    <message>
        <source>0–%1; %2 was set to %3</source>
        <translation>0–%1; %2 wurde auf %3 gesetzt</translation>
    </message>
</context>
<context>
    <name>tarvek::AppSideMenu</name>
    <message>
        <source>System Configuration</source>
        <translation>Systemkonfiguration</translation>
    </message>
    <message>
        <source>IO Configuration</source>
        <translation>E/A-Konfiguration</translation>
    </message>
    <message>
        <source>Modbus Registers Map</source>
        <translation>Modbus-Registertabelle</translation>
    </message>
    <message>
        <source>I/O Check</source>
        <translation>E/A-Test</translation>
    </message>
    <message>
        <source>Export Configuration</source>
        <translation>Konfiguration exportieren</translation>
    </message>
    <message>
        <source>Import Configuration</source>
        <translation>Konfiguration importieren</translation>
    </message>
    <message>
        <source>Compare with File…</source>
        <translation>Mit Datei vergleichen…</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Create Offline Configuration File</source>
        <translation>Offline-Stationsdatei erstellen</translation>
    </message>
    <message>
        <source>Open Offline Configuration File</source>
        <translation>Offline-Stationsdatei öffnen</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Collapse menu</source>
        <translation>Menü einklappen</translation>
    </message>
    <message>
        <source>Expand menu</source>
        <translation>Menü ausklappen</translation>
    </message>
    <message>
        <source>TARVEK Not Connected</source>
        <translation>Kein TARVEK verbunden</translation>
    </message>
</context>
<context>
    <name>tarvek::BlinkLedButton</name>
    <message>
        <source>Warning: LED command may not have been received by the device</source>
        <translation>Warnung: Das Gerät hat den LED-Befehl möglicherweise nicht erhalten</translation>
    </message>
</context>
<context>
    <name>tarvek::CheckoutMarkDialog</name>
    <message>
        <source>Note (optional)</source>
        <translation>Bemerkung (optional)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>n. i. O.</translation>
    </message>
    <message>
        <source>Pass</source>
        <translation>i. O.</translation>
    </message>
</context>
<context>
    <name>tarvek::CheckoutNameDialog</name>
    <message>
        <source>Your Name</source>
        <translation>Ihr Name</translation>
    </message>
    <message>
        <source>Your name is recorded with every point you mark in this checkout.</source>
        <translation>Ihr Name wird mit jedem Punkt gespeichert, den Sie in dieser Prüfung bewerten.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>tarvek::CheckoutPanel</name>
    <message>
        <source>Import I/O List…</source>
        <translation>E/A-Liste importieren…</translation>
    </message>
    <message>
        <source>Start Checkout…</source>
        <translation>Prüfung starten…</translation>
    </message>
    <message>
        <source>Resume Checkout…</source>
        <translation>Prüfung fortsetzen…</translation>
    </message>
    <message>
        <source>Import I/O List failed</source>
        <translation>Import der E/A-Liste fehlgeschlagen</translation>
    </message>
    <message>
        <source>Start Checkout failed</source>
        <translation>Start der Prüfung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Resume Checkout failed</source>
        <translation>Fortsetzen der Prüfung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Checkout</source>
        <translation>Prüfung</translation>
    </message>
    <message>
        <source>show unchecked only</source>
        <translation>nur ungeprüfte</translation>
    </message>
    <message>
        <source>Hold forced outputs</source>
        <translation>Erzwungene Ausgänge halten</translation>
    </message>
    <message>
        <source>Unticked, the forced outputs are released before the next output is forced</source>
        <translation>Nicht angehakt: Erzwungene Ausgänge werden freigegeben, bevor der nächste Ausgang erzwungen wird</translation>
    </message>
    <message>
        <source>Export Report…</source>
        <translation>Protokoll exportieren…</translation>
    </message>
    <message>
        <source>End Checkout</source>
        <translation>Prüfung beenden</translation>
    </message>
    <message>
        <source>Export Report failed</source>
        <translation>Export des Protokolls fehlgeschlagen</translation>
    </message>
    <message>
        <source>Note (optional)</source>
        <translation>Bemerkung (optional)</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>n. i. O.</translation>
    </message>
    <message>
        <source>Pass</source>
        <translation>i. O.</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>The checkout file %1 could not be written: %2. The last changes are lost.</source>
        <translation>Die Prüfdatei %1 konnte nicht geschrieben werden: %2. Die letzten Änderungen sind verloren.</translation>
    </message>
    <message>
        <source>Mark…</source>
        <translation>Bewerten…</translation>
    </message>
    <message>
        <source>Pass, Fail or Skip this point with a note</source>
        <translation>Diesen Punkt mit Bemerkung als i. O., n. i. O. oder übersprungen bewerten</translation>
    </message>
    <message>
        <source>Marking the point failed</source>
        <translation>Bewerten des Punkts fehlgeschlagen</translation>
    </message>
    <message>
        <source>Checkout not resumed</source>
        <translation>Prüfung nicht fortgesetzt</translation>
    </message>
    <message>
        <source>%1 of %2 checked · %3 failed · %4 skipped</source>
        <translation>%1 von %2 geprüft · %3 n. i. O. · %4 übersprungen</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>i. O.</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>n. i. O.</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>übersprungen</translation>
    </message>
    <message>
        <source>unchecked</source>
        <translation>ungeprüft</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>no tag</source>
        <translation>kein TAG</translation>
    </message>
    <message>
        <source> · %1</source>
        <translation> · %1</translation>
    </message>
    <message>
        <source>flagged</source>
        <translation>markiert</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Note: %1</source>
        <translation>Bemerkung: %1</translation>
    </message>
    <message>
        <source>The checkout file could not be written: %1. The changes are kept in this window and written with the next change; the file holds the record up to its last complete write.</source>
        <translation>Die Prüfdatei konnte nicht geschrieben werden: %1. Die Änderungen bleiben in diesem Fenster erhalten und werden mit der nächsten Änderung geschrieben; die Datei enthält den Stand bis zum letzten vollständigen Schreiben.</translation>
    </message>
    <message>
        <source>%1 forced to %2 (was %3): seen at the field?</source>
        <translation>%1 auf %2 erzwungen (vorher %3): im Feld gesehen?</translation>
    </message>
    <message>
        <source>Not released, so nothing else is forced: %1</source>
        <translation>Nicht freigegeben, daher wird nichts weiter erzwungen: %1</translation>
    </message>
    <message>
        <source>Station file not read: %1</source>
        <translation>Stationsdatei nicht gelesen: %1</translation>
    </message>
    <message>
        <source>%1 holds other modules (%2) than the coupler (%3); no checkout was started</source>
        <translation>%1 enthält andere Module (%2) als der Koppler (%3); keine Prüfung gestartet</translation>
    </message>
    <message>
        <source>Save Checkout File</source>
        <translation>Prüfdatei speichern</translation>
    </message>
    <message>
        <source>Checkout files (*.json)</source>
        <translation>Prüfdateien (*.json)</translation>
    </message>
    <message>
        <source>Checkout not started: %1</source>
        <translation>Prüfung nicht gestartet: %1</translation>
    </message>
    <message>
        <source>Checkout started: %1</source>
        <translation>Prüfung gestartet: %1</translation>
    </message>
    <message>
        <source>Resume Checkout</source>
        <translation>Prüfung fortsetzen</translation>
    </message>
    <message>
        <source>Checkout files (*.json);;All files (*)</source>
        <translation>Prüfdateien (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Checkout resumed: %1</source>
        <translation>Prüfung fortgesetzt: %1</translation>
    </message>
    <message>
        <source>Export Report</source>
        <translation>Protokoll exportieren</translation>
    </message>
    <message>
        <source>PDF files (*.pdf);;HTML files (*.html);;CSV files (*.csv)</source>
        <translation>PDF-Dateien (*.pdf);;HTML-Dateien (*.html);;CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Choose a file name ending in .pdf, .html or .csv</source>
        <translation>Wählen Sie einen Dateinamen mit der Endung .pdf, .html oder .csv</translation>
    </message>
    <message>
        <source>Report not written: %1</source>
        <translation>Protokoll nicht geschrieben: %1</translation>
    </message>
    <message>
        <source>Report written: %1</source>
        <translation>Protokoll geschrieben: %1</translation>
    </message>
    <message>
        <source>The checkout file %1 could not be written: %2. The checkout was saved to %3 instead; resume from that file.</source>
        <translation>Die Prüfdatei %1 konnte nicht geschrieben werden: %2. Die Prüfung wurde stattdessen in %3 gespeichert; dort fortsetzen.</translation>
    </message>
</context>
<context>
    <name>tarvek::CheckoutStartDialog</name>
    <message>
        <source>Start Checkout</source>
        <translation>Prüfung starten</translation>
    </message>
    <message>
        <source>Every point of the I/O list starts unchecked. Each change is written to the checkout file at once.</source>
        <translation>Jeder Punkt der E/A-Liste beginnt ungeprüft. Jede Änderung wird sofort in die Prüfdatei geschrieben.</translation>
    </message>
    <message>
        <source>none: the station as read from the coupler</source>
        <translation>keine: die Station, wie sie aus dem Koppler gelesen wurde</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Wählen…</translation>
    </message>
    <message>
        <source>Your name</source>
        <translation>Ihr Name</translation>
    </message>
    <message>
        <source>Plant</source>
        <translation>Anlage</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>Station file</source>
        <translation>Stationsdatei</translation>
    </message>
    <message>
        <source>The station file&apos;s SHA-256 is recorded with the checkout.</source>
        <translation>Der SHA-256-Wert der Stationsdatei wird mit der Prüfung gespeichert.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Station File</source>
        <translation>Stationsdatei</translation>
    </message>
    <message>
        <source>Station files (*.tarvek);;All files (*)</source>
        <translation>Stationsdateien (*.tarvek);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Choosing the station file failed</source>
        <translation>Auswahl der Stationsdatei fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>tarvek::ConfigScreenBuilderWidget</name>
    <message>
        <source>Burnout Detection</source>
        <translation>Drahtbrucherkennung</translation>
    </message>
    <message>
        <source>Burnout Detection: </source>
        <translation>Drahtbruch: </translation>
    </message>
    <message>
        <source>Select Burnout Detection:</source>
        <translation>Drahtbrucherkennung wählen:</translation>
    </message>
    <message>
        <source>Temperature Unit</source>
        <translation>Temperatureinheit</translation>
    </message>
    <message>
        <source>Temperature Unit: </source>
        <translation>Temperatureinheit: </translation>
    </message>
    <message>
        <source>Select temperature unit:</source>
        <translation>Temperatureinheit wählen:</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Messbereich</translation>
    </message>
    <message>
        <source>Range: </source>
        <translation>Messbereich: </translation>
    </message>
    <message>
        <source>Select the range:</source>
        <translation>Messbereich wählen:</translation>
    </message>
    <message>
        <source>Digital Filter</source>
        <translation>Digitalfilter</translation>
    </message>
    <message>
        <source>Digital Filter: </source>
        <translation>Digitalfilter: </translation>
    </message>
    <message>
        <source>Select the digital filter:</source>
        <translation>Digitalfilter wählen:</translation>
    </message>
    <message>
        <source>Float Behavior</source>
        <translation>Zahlenformat</translation>
    </message>
    <message>
        <source>Float Behavior: </source>
        <translation>Zahlenformat: </translation>
    </message>
    <message>
        <source>Select the float behavior:</source>
        <translation>Zahlenformat wählen:</translation>
    </message>
    <message>
        <source>Ch. select</source>
        <translation>Kanalwahl</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle wählen</translation>
    </message>
    <message>
        <source>Select range:</source>
        <translation>Bereich wählen:</translation>
    </message>
    <message>
        <source>Channel %1:</source>
        <translation>Kanal %1:</translation>
    </message>
    <message>
        <source>This module converts channels from channel 1 up without gaps: unticking a channel also unticks the channels after it, ticking one ticks those before it. Channel 1 is always on.</source>
        <translation>Dieses Modul wandelt die Kanäle lückenlos ab Kanal 1 um: Wird ein Kanal abgewählt, werden auch die folgenden abgewählt; wird einer angehakt, werden die vorherigen mit angehakt. Kanal 1 ist immer eingeschaltet.</translation>
    </message>
    <message>
        <source>%1 enabled</source>
        <translation>%1 eingeschaltet</translation>
    </message>
    <message>
        <source>Channel 1 is always on</source>
        <translation>Kanal 1 ist immer eingeschaltet</translation>
    </message>
    <message>
        <source>always on</source>
        <translation>immer ein</translation>
    </message>
</context>
<context>
    <name>tarvek::ConfirmWrite</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Device configuration not read</source>
        <translation>Gerätekonfiguration nicht gelesen</translation>
    </message>
    <message>
        <source>The device&apos;s configuration could not be read, so what will change cannot be shown:
%1

Write the configuration on screen to the device?</source>
        <translation>Die Konfiguration des Geräts konnte nicht gelesen werden, daher lässt sich nicht anzeigen, was sich ändert:
%1

Die angezeigte Konfiguration trotzdem auf das Gerät schreiben?</translation>
    </message>
    <message>
        <source>No changes to write</source>
        <translation>Keine Änderungen zu schreiben</translation>
    </message>
    <message>
        <source>The device already holds this configuration.

Write it again anyway?</source>
        <translation>Das Gerät hat diese Konfiguration bereits.

Trotzdem erneut schreiben?</translation>
    </message>
    <message>
        <source>%1: changes to write</source>
        <translation>%1: zu schreibende Änderungen</translation>
    </message>
    <message>
        <source>On the device</source>
        <translation>Im Gerät</translation>
    </message>
    <message>
        <source>To write</source>
        <translation>Wird geschrieben</translation>
    </message>
</context>
<context>
    <name>tarvek::CouplerCfgPage</name>
    <message>
        <source>Format: xxx.xxx.xxx.xxx (0-255 per segment)</source>
        <translation>Format: xxx.xxx.xxx.xxx (0–255 je Feld)</translation>
    </message>
    <message>
        <source>System Configuration</source>
        <translation>Systemkonfiguration</translation>
    </message>
    <message>
        <source>Device Alias</source>
        <translation>Gerätename</translation>
    </message>
    <message>
        <source>Cannot contain spaces. Maximum length: 21 characters</source>
        <translation>Keine Leerzeichen. Höchstens 21 Zeichen</translation>
    </message>
    <message>
        <source>Enable DHCP</source>
        <translation>DHCP einschalten</translation>
    </message>
    <message>
        <source>When enabled, IP configuration will be automatically obtained from a DHCP server</source>
        <translation>Eingeschaltet bezieht das Gerät seine IP-Konfiguration automatisch von einem DHCP-Server</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>TCP Keepalive Interval</source>
        <translation>TCP-Keepalive-Intervall</translation>
    </message>
    <message>
        <source>Time after which an inactive TCP connection will be sent a keepalive packet(s) every second.

• 0: Keepalive disabled (connections remain open indefinitely)
• 1-36000: Keepalive timeout in seconds

Device disconnects if keepalive fails 3 times (3 seconds). Can be reconnected immediately.</source>
        <translation>Zeit, nach der eine untätige TCP-Verbindung jede Sekunde ein Keepalive-Paket erhält.

• 0: Keepalive aus (Verbindungen bleiben unbegrenzt offen)
• 1–36000: Keepalive-Zeit in Sekunden

Das Gerät trennt die Verbindung, wenn Keepalive dreimal fehlschlägt (3 Sekunden). Eine neue Verbindung ist sofort möglich.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Set to 0 to disable keepalive</source>
        <translation>0 schaltet Keepalive ab</translation>
    </message>
    <message>
        <source>Watchdog (Modbus Inactivity) Timeout Behavior</source>
        <translation>Watchdog-Verhalten (Modbus-Inaktivität)</translation>
    </message>
    <message>
        <source>Determines output behavior on watchdog timeout:
• Set/reset: Write 100-65535ms to Modbus holding register 200
• Disable: Set to 0 (default)
• Triggers: When countdown reaches 0 with no modbus communication</source>
        <translation>Legt fest, was die Ausgänge beim Ablauf des Watchdogs tun:
• Setzen/Zurücksetzen: 100–65535 ms in das Modbus-Holding-Register 200 schreiben
• Ausschalten: 0 schreiben (Vorgabe)
• Auslösung: wenn der Zähler ohne Modbus-Kommunikation 0 erreicht</translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Unsaved Changes</source>
        <translation>Ungespeicherte Änderungen</translation>
    </message>
    <message>
        <source>You have unsaved changes. Are you sure you want to leave without saving?</source>
        <translation>Es gibt ungespeicherte Änderungen. Wirklich ohne Speichern verlassen?</translation>
    </message>
    <message>
        <source>Discard Changes</source>
        <translation>Änderungen verwerfen</translation>
    </message>
    <message>
        <source>Configuration saved successfully</source>
        <translation>Konfiguration gespeichert</translation>
    </message>
    <message>
        <source>Network configuration changed. The device will restart its network subsystem.</source>
        <translation>Netzwerkkonfiguration geändert. Das Gerät startet seine Netzwerkschnittstelle neu.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Offline Mode: nothing is sent to a device. Connect to a TARVEK to change its settings.</source>
        <translation>Offline-Modus: Es wird nichts an ein Gerät gesendet. Verbinden Sie sich mit einem TARVEK, um seine Einstellungen zu ändern.</translation>
    </message>
</context>
<context>
    <name>tarvek::DescriptorTable</name>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>32 bits</source>
        <translation>32 Bit</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>TAG</translation>
    </message>
</context>
<context>
    <name>tarvek::DeviceCard</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>IP: </source>
        <translation>IP: </translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>Alias: </source>
        <translation>Name: </translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>Status: </translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Identify</source>
        <translation>Identifizieren</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>Connect to %1</source>
        <translation>Mit %1 verbinden</translation>
    </message>
    <message>
        <source>Reads the station of this coupler and shows it</source>
        <translation>Liest die Station dieses Kopplers und zeigt sie an</translation>
    </message>
    <message>
        <source>Identify %1</source>
        <translation>%1 identifizieren</translation>
    </message>
    <message>
        <source>Blinks the coupler&apos;s LED</source>
        <translation>Lässt die LED des Kopplers blinken</translation>
    </message>
    <message>
        <source>Factory reset %1</source>
        <translation>%1 auf Werkseinstellungen zurücksetzen</translation>
    </message>
</context>
<context>
    <name>tarvek::DeviceText</name>
    <message>
        <source>Initializing</source>
        <translation>Initialisierung</translation>
    </message>
    <message>
        <source>Awaiting Configuration</source>
        <translation>Wartet auf Konfiguration</translation>
    </message>
    <message>
        <source>Operation OK</source>
        <translation>Betrieb OK</translation>
    </message>
    <message>
        <source>Suspended</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Watchdog Timeout</source>
        <translation>Watchdog abgelaufen</translation>
    </message>
    <message>
        <source>Slot Mismatch</source>
        <translation>Steckplätze abweichend</translation>
    </message>
    <message>
        <source>Unknown Status</source>
        <translation>Unbekannter Status</translation>
    </message>
</context>
<context>
    <name>tarvek::DifferencesDialog</name>
    <message>
        <source>No differences</source>
        <translation>Keine Unterschiede</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Einstellung</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Slot %1 / %2 Enabled</source>
        <translation>Steckplatz %1 / %2 eingeschaltet</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>%1: %2
%3: %4</source>
        <translation>%1: %2
%3: %4</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Nach</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy the whole list to the clipboard</source>
        <translation>Die ganze Liste in die Zwischenablage kopieren</translation>
    </message>
</context>
<context>
    <name>tarvek::FactoryResetDialog</name>
    <message>
        <source>Factory Reset</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>Are you sure you want to factory reset the device?</source>
        <translation>Gerät wirklich auf Werkseinstellungen zurücksetzen?</translation>
    </message>
    <message>
        <source>IP: </source>
        <translation>IP: </translation>
    </message>
    <message>
        <source>Alias: </source>
        <translation>Name: </translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>Identify TARVEK</source>
        <translation>TARVEK identifizieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Fortfahren</translation>
    </message>
</context>
<context>
    <name>tarvek::FactoryResetDialog2</name>
    <message>
        <source>Factory Reset</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>Identify TARVEK</source>
        <translation>TARVEK identifizieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>tarvek::FactoryResetProcedure</name>
    <message>
        <source>Please wait...</source>
        <translation>Bitte warten …</translation>
    </message>
    <message>
        <source>Please restart the device to complete the factory reset routine.</source>
        <translation>Bitte starten Sie das Gerät neu, um das Zurücksetzen auf Werkseinstellungen abzuschließen.</translation>
    </message>
    <message>
        <source>Device restarted. Sending final reset command...</source>
        <translation>Gerät neu gestartet. Letzter Rücksetzbefehl wird gesendet …</translation>
    </message>
    <message>
        <source>Factory reset completed successfully.</source>
        <translation>Auf Werkseinstellungen zurückgesetzt.</translation>
    </message>
    <message>
        <source>Failed to send initial factory reset command (timeout or error).</source>
        <translation>Erster Rücksetzbefehl nicht gesendet (Zeitüberschreitung oder Fehler).</translation>
    </message>
    <message>
        <source>Failed to send factory reset command.</source>
        <translation>Rücksetzbefehl nicht gesendet.</translation>
    </message>
    <message>
        <source>No response received from device. Please check the device and try again.</source>
        <translation>Keine Antwort vom Gerät. Bitte Gerät prüfen und erneut versuchen.</translation>
    </message>
    <message>
        <source>Factory reset timed out on TARVEK side, please try again.</source>
        <translation>Zeitüberschreitung beim Zurücksetzen im TARVEK, bitte erneut versuchen.</translation>
    </message>
    <message>
        <source>Factory reset failed during final step. Please check the device.</source>
        <translation>Zurücksetzen im letzten Schritt fehlgeschlagen. Bitte Gerät prüfen.</translation>
    </message>
    <message>
        <source>Error during factory reset: </source>
        <translation>Fehler beim Zurücksetzen: </translation>
    </message>
</context>
<context>
    <name>tarvek::FirmwareConfirm</name>
    <message>
        <source>Confirm Firmware Update</source>
        <translation>Firmware-Aktualisierung bestätigen</translation>
    </message>
    <message>
        <source>This process cannot be interrupted once started.</source>
        <translation>Der Vorgang kann nach dem Start nicht abgebrochen werden.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
</context>
<context>
    <name>tarvek::FirmwareUpdateDialog</name>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>tarvek::FirmwareUpdateSession</name>
    <message>
        <source>Connection timeout. Please check device connection and try again.</source>
        <translation>Zeitüberschreitung der Verbindung. Bitte Verbindung zum Gerät prüfen und erneut versuchen.</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Verbindung wird hergestellt …</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Sending packet %1 of %2...</source>
        <translation>Sende Paket %1 von %2 …</translation>
    </message>
    <message>
        <source>Max retry count reached. Update failed.</source>
        <translation>Höchstzahl an Wiederholungen erreicht. Aktualisierung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Retrying packet %1... (Attempt %2 of %3)</source>
        <translation>Paket %1 wird wiederholt … (Versuch %2 von %3)</translation>
    </message>
    <message>
        <source>Failed to send packet %1: %2</source>
        <translation>Paket %1 nicht gesendet: %2</translation>
    </message>
    <message>
        <source>Firmware updated successfully! Reconnecting...</source>
        <translation>Firmware erfolgreich aktualisiert! Verbindung wird wiederhergestellt …</translation>
    </message>
    <message>
        <source>Initializing update...</source>
        <translation>Aktualisierung wird vorbereitet …</translation>
    </message>
</context>
<context>
    <name>tarvek::FleetFirmwareDialog</name>
    <message>
        <source>Update Firmware on Selected</source>
        <translation>Firmware der ausgewählten Geräte aktualisieren</translation>
    </message>
    <message numerus="yes">
        <source>Update Firmware on %n Device(s)</source>
        <translation>
            <numerusform>Firmware auf %n Gerät aktualisieren</numerusform>
            <numerusform>Firmware auf %n Geräten aktualisieren</numerusform>
        </translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Datei wählen</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Keine Datei gewählt</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Select firmware file</source>
        <translation>Firmware-Datei wählen</translation>
    </message>
    <message>
        <source>Firmware (*.bin)</source>
        <translation>Firmware (*.bin)</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Update the firmware of 1 coupler to %1?</source>
        <translation>Firmware von 1 Koppler auf %1 aktualisieren?</translation>
    </message>
    <message numerus="yes">
        <source>Update the firmware of %n couplers to %1?</source>
        <translation>
            <numerusform>Firmware von %n Koppler auf %1 aktualisieren?</numerusform>
            <numerusform>Firmware von %n Kopplern auf %1 aktualisieren?</numerusform>
        </translation>
    </message>
    <message>
        <source>version unknown</source>
        <translation>Version unbekannt</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>Wird aktualisiert …</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Verbinde …</translation>
    </message>
    <message>
        <source>Updated %1 (%2 s)</source>
        <translation>Aktualisiert %1 (%2 s)</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Fehlgeschlagen: %1</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n devices updated</source>
        <translation>
            <numerusform>%1 von %n Gerät aktualisiert</numerusform>
            <numerusform>%1 von %n Geräten aktualisiert</numerusform>
        </translation>
    </message>
    <message>
        <source>, %1 failed</source>
        <translation>, %1 fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>tarvek::ForcedOutputsReport</name>
    <message>
        <source>%1: forced to %2%3, held %4 before</source>
        <translation>%1: erzwungen auf %2%3, vorher %4</translation>
    </message>
    <message>
        <source> (the write was not confirmed)</source>
        <translation> (Schreiben nicht bestätigt)</translation>
    </message>
    <message>
        <source>The coupler disables its outputs %1 after the link went down (as last read).</source>
        <translation>Der Koppler schaltet seine Ausgänge %1 nach dem Verbindungsabbruch ab (zuletzt gelesen).</translation>
    </message>
    <message>
        <source>The coupler holds its outputs when the link goes down (as last read): they stay as forced until they are written.</source>
        <translation>Der Koppler hält seine Ausgänge bei Verbindungsabbruch (zuletzt gelesen): Sie bleiben erzwungen, bis sie neu geschrieben werden.</translation>
    </message>
    <message>
        <source>The coupler sets its analog outputs to their timeout values %1 after the link went down (as last read); other outputs keep their state.</source>
        <translation>Der Koppler setzt seine analogen Ausgänge %1 nach dem Verbindungsabbruch auf ihre Ersatzwerte (zuletzt gelesen); andere Ausgänge behalten ihren Zustand.</translation>
    </message>
    <message>
        <source>What the coupler does when the link goes down is not known.</source>
        <translation>Was der Koppler bei Verbindungsabbruch tut, ist nicht bekannt.</translation>
    </message>
</context>
<context>
    <name>tarvek::InitialMenuOptionsPage</name>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Manual IP Address Connection</source>
        <translation>Verbindung über IP-Adresse</translation>
    </message>
    <message>
        <source>Reply Timeout</source>
        <translation>Antwortzeit</translation>
    </message>
    <message>
        <source>A request without a reply after this time ends the connection</source>
        <translation>Bleibt eine Anfrage so lange ohne Antwort, wird die Verbindung beendet</translation>
    </message>
    <message>
        <source>Scan for Devices</source>
        <translation>Geräte suchen</translation>
    </message>
    <message>
        <source>Searching for devices on the network...</source>
        <translation>Suche Geräte im Netzwerk …</translation>
    </message>
    <message>
        <source>No device found</source>
        <translation>Kein Gerät gefunden</translation>
    </message>
    <message>
        <source>Select for &quot;Update Firmware on Selected…&quot;</source>
        <translation>Für „Firmware der ausgewählten aktualisieren…“ auswählen</translation>
    </message>
    <message>
        <source>Update Firmware on Selected…</source>
        <translation>Firmware der ausgewählten aktualisieren…</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>Identify</source>
        <translation>Identifizieren</translation>
    </message>
    <message>
        <source>Invalid IP address format</source>
        <translation>Ungültiges Format der IP-Adresse</translation>
    </message>
    <message>
        <source>Could not find device at </source>
        <translation>Kein Gerät gefunden unter </translation>
    </message>
    <message>
        <source>Found device: </source>
        <translation>Gerät gefunden: </translation>
    </message>
    <message>
        <source>Error getting system status: </source>
        <translation>Systemstatus nicht lesbar: </translation>
    </message>
    <message>
        <source>The coupler&apos;s IPv4 address; Enter connects to it</source>
        <translation>IPv4-Adresse des Kopplers; die Eingabetaste verbindet</translation>
    </message>
    <message>
        <source>Connect to the address typed</source>
        <translation>Mit der eingegebenen Adresse verbinden</translation>
    </message>
    <message>
        <source>Waiting for %1 to restart with %2 and answer discovery…</source>
        <translation>Warte, bis %1 mit %2 neu startet und auf die Gerätesuche antwortet…</translation>
    </message>
    <message>
        <source>%1 answers again and reports %2: the update took.</source>
        <translation>%1 antwortet wieder und meldet %2: Die Aktualisierung war erfolgreich.</translation>
    </message>
    <message>
        <source>%1 answers again but reports %2, not %3.</source>
        <translation>%1 antwortet wieder, meldet aber %2 statt %3.</translation>
    </message>
    <message>
        <source>%1 has not answered discovery within %2 s after the update.</source>
        <translation>%1 hat innerhalb von %2 s nach der Aktualisierung nicht auf die Gerätesuche geantwortet.</translation>
    </message>
    <message>
        <source>Select %1, %2 for &quot;Update Firmware on Selected…&quot;</source>
        <translation>%1, %2 für „Firmware der ausgewählten aktualisieren…“ auswählen</translation>
    </message>
    <message>
        <source>Factory reset the coupler at the address typed</source>
        <translation>Koppler unter der eingegebenen Adresse auf Werkseinstellungen zurücksetzen</translation>
    </message>
    <message>
        <source>Looks up the coupler at the address typed and blinks its LED</source>
        <translation>Sucht den Koppler unter der eingegebenen Adresse und lässt seine LED blinken</translation>
    </message>
</context>
<context>
    <name>tarvek::IoCfgPage</name>
    <message>
        <source>IO Configuration</source>
        <translation>E/A-Konfiguration</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Configuration not sent: </source>
        <translation>Konfiguration nicht gesendet: </translation>
    </message>
    <message>
        <source>Configuration failed</source>
        <translation>Konfiguration fehlgeschlagen</translation>
    </message>
    <message>
        <source>TARVEK got configured!</source>
        <translation>TARVEK ist konfiguriert!</translation>
    </message>
</context>
<context>
    <name>tarvek::IoCheckPage</name>
    <message>
        <source>Forcing outputs moves the machine connected to them. Make sure nobody and nothing can be hurt before you go on. Every force is released when you leave the I/O check.</source>
        <translation>Das Erzwingen von Ausgängen bewegt die angeschlossene Maschine. Stellen Sie vorher sicher, dass niemand und nichts zu Schaden kommen kann. Beim Verlassen des E/A-Tests werden alle erzwungenen Ausgänge freigegeben.</translation>
    </message>
    <message>
        <source>I/O Check</source>
        <translation>E/A-Test</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Rate (per second)</source>
        <translation>Abfragen pro Sekunde</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Release All</source>
        <translation>Alle freigeben</translation>
    </message>
    <message>
        <source>Slot %1 %2 channel %3 (%4)</source>
        <translation>Steckplatz %1 %2 Kanal %3 (%4)</translation>
    </message>
    <message>
        <source>Forces not released: </source>
        <translation>Nicht freigegeben: </translation>
    </message>
    <message>
        <source>Out</source>
        <translation>A</translation>
    </message>
    <message>
        <source>In</source>
        <translation>E</translation>
    </message>
    <message>
        <source>Force on</source>
        <translation>Auf Ein erzwingen</translation>
    </message>
    <message>
        <source>Force</source>
        <translation>Erzwingen</translation>
    </message>
    <message>
        <source>FORCED</source>
        <translation>ERZWUNGEN</translation>
    </message>
    <message>
        <source>The connection was lost while they were forced: </source>
        <translation>Die Verbindung ging verloren, während sie erzwungen waren: </translation>
    </message>
    <message>
        <source>stale: </source>
        <translation>veraltet: </translation>
    </message>
    <message>
        <source>on</source>
        <translation>ein</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>set</source>
        <translation>gesetzt</translation>
    </message>
    <message>
        <source>clear</source>
        <translation>gelöscht</translation>
    </message>
    <message>
        <source>Stale: </source>
        <translation>Veraltet: </translation>
    </message>
    <message>
        <source>Force outputs</source>
        <translation>Ausgänge erzwingen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Not released: </source>
        <translation>Nicht freigegeben: </translation>
    </message>
    <message>
        <source>&lt;b&gt;Slot %1&lt;/b&gt; &amp;nbsp; %2</source>
        <translation>&lt;b&gt;Steckplatz %1&lt;/b&gt; &amp;nbsp; %2</translation>
    </message>
    <message>
        <source>&lt;b&gt;Status&lt;/b&gt;</source>
        <translation>&lt;b&gt;Status&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Ticked: forced to 1. Untick to release the output.</source>
        <translation>Angehakt: auf 1 erzwungen. Haken entfernen gibt den Ausgang frei.</translation>
    </message>
    <message>
        <source>Force 0</source>
        <translation>0 erzwingen</translation>
    </message>
    <message>
        <source>Force this output to 0</source>
        <translation>Diesen Ausgang auf 0 erzwingen</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>Freigeben</translation>
    </message>
    <message>
        <source>Write back the value this output had before it was forced</source>
        <translation>Den Wert zurückschreiben, den dieser Ausgang vor dem Erzwingen hatte</translation>
    </message>
    <message>
        <source>Forced to %1</source>
        <translation>Erzwungen auf %1</translation>
    </message>
    <message>
        <source>Not released: %1</source>
        <translation>Nicht freigegeben: %1</translation>
    </message>
</context>
<context>
    <name>tarvek::IoConfigRules</name>
    <message>
        <source>Please enter a valid number</source>
        <translation>Bitte eine gültige Zahl eingeben</translation>
    </message>
    <message>
        <source>Value must not exceed %1</source>
        <translation>Der Wert darf %1 nicht überschreiten</translation>
    </message>
</context>
<context>
    <name>tarvek::IoTags</name>
    <message>
        <source>I/O list not imported</source>
        <translation>E/A-Liste nicht importiert</translation>
    </message>
    <message>
        <source>Import I/O List</source>
        <translation>E/A-Liste importieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV-Dateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message numerus="yes">
        <source>I/O list imported: %n tag(s) from %1</source>
        <translation>
            <numerusform>E/A-Liste importiert: %n TAG aus %1</numerusform>
            <numerusform>E/A-Liste importiert: %n TAGs aus %1</numerusform>
        </translation>
    </message>
    <message>
        <source>I/O list not imported: %1</source>
        <translation>E/A-Liste nicht importiert: %1</translation>
    </message>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… und %n weitere Meldung</numerusform>
            <numerusform>… und %n weitere Meldungen</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 was not imported; nothing changed:</source>
        <translation>%1 wurde nicht importiert; nichts wurde geändert:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>tarvek::IoTrendPlot</name>
    <message>
        <source>now</source>
        <translation>jetzt</translation>
    </message>
    <message>
        <source>stale</source>
        <translation>veraltet</translation>
    </message>
</context>
<context>
    <name>tarvek::Language</name>
    <message>
        <source>System default</source>
        <translation>Systemvorgabe</translation>
    </message>
</context>
<context>
    <name>tarvek::LinkLocalDialog</name>
    <message>
        <source>APIPA Address Detected</source>
        <translation>APIPA-Adresse erkannt</translation>
    </message>
    <message>
        <source>Copy IP address</source>
        <translation>IP-Adresse kopieren</translation>
    </message>
    <message>
        <source>APIPA Address: </source>
        <translation>APIPA-Adresse: </translation>
    </message>
    <message>
        <source>IP address copied to clipboard</source>
        <translation>IP-Adresse in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The IP address %1 is an Automatic Private IP Address (APIPA).

This usually means the TARVEK could not obtain an IP address from a DHCP server on power-up.

Please ensure the TARVEK is powered on and connected to your network, with DHCP enabled.


To connect to this device directly, please ensure it is directly connected to your computer&apos;s network port (a link-local connection), and perform a power-cycle of the TARVEK.

If the direct connection is established (i.e. usb-ethernet adapter), copy and paste the IP address below into the manual IP entry field.</source>
        <translation>Die IP-Adresse %1 ist eine automatisch vergebene private Adresse (APIPA).

Meist bedeutet das, dass der TARVEK beim Einschalten keine IP-Adresse von einem DHCP-Server erhalten hat.

Prüfen Sie, ob der TARVEK eingeschaltet und mit Ihrem Netzwerk verbunden ist und DHCP eingeschaltet ist.


Um sich direkt mit dem Gerät zu verbinden, schließen Sie es direkt an die Netzwerkbuchse Ihres Computers an (Link-Local-Verbindung) und schalten Sie den TARVEK aus und wieder ein.

Steht die direkte Verbindung (z. B. über einen USB-Ethernet-Adapter), kopieren Sie die IP-Adresse unten in das Feld für die IP-Adresse.</translation>
    </message>
</context>
<context>
    <name>tarvek::MbMapPage</name>
    <message>
        <source>Modbus Mapping</source>
        <translation>Modbus-Registertabelle</translation>
    </message>
    <message>
        <source>Export Modbus mapping to CSV file</source>
        <translation>Modbus-Registertabelle als CSV-Datei exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.%1)</source>
        <translation>CSV-Dateien (*.%1)</translation>
    </message>
    <message>
        <source>  Export Map</source>
        <translation>  Tabelle exportieren</translation>
    </message>
    <message>
        <source>Import I/O List…</source>
        <translation>E/A-Liste importieren…</translation>
    </message>
    <message>
        <source>Export Map with Tags</source>
        <translation>Tabelle mit TAGs exportieren</translation>
    </message>
    <message>
        <source>Export the Modbus mapping with the I/O list&apos;s tags to a CSV file</source>
        <translation>Modbus-Registertabelle mit den TAGs der E/A-Liste als CSV-Datei exportieren</translation>
    </message>
    <message>
        <source>Import I/O List failed</source>
        <translation>Import der E/A-Liste fehlgeschlagen</translation>
    </message>
    <message>
        <source>Export Map with Tags failed</source>
        <translation>Export der Tabelle mit TAGs fehlgeschlagen</translation>
    </message>
    <message>
        <source>Import an I/O list first: the map has no tags</source>
        <translation>Zuerst eine E/A-Liste importieren: Die Tabelle hat keine TAGs</translation>
    </message>
    <message>
        <source>Save CSV file</source>
        <translation>CSV-Datei speichern</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Map with tags not written: %1</source>
        <translation>Tabelle mit TAGs nicht geschrieben: %1</translation>
    </message>
    <message>
        <source>Map with tags exported: %1</source>
        <translation>Tabelle mit TAGs exportiert: %1</translation>
    </message>
</context>
<context>
    <name>tarvek::MbMapText</name>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Coil</source>
        <translation>Coil</translation>
    </message>
    <message>
        <source>Holding Register</source>
        <translation>Holding-Register</translation>
    </message>
    <message>
        <source>Input Register</source>
        <translation>Input-Register</translation>
    </message>
    <message>
        <source>Input Status</source>
        <translation>Input-Status</translation>
    </message>
    <message>
        <source>TARVEK Registers</source>
        <translation>TARVEK-Register</translation>
    </message>
    <message>
        <source>Discrete Input</source>
        <translation>Digitaleingang</translation>
    </message>
    <message>
        <source>Discrete Output</source>
        <translation>Digitalausgang</translation>
    </message>
    <message>
        <source>Analog Input</source>
        <translation>Analogeingang</translation>
    </message>
    <message>
        <source>Analog Output</source>
        <translation>Analogausgang</translation>
    </message>
    <message>
        <source>Status Register</source>
        <translation>Statusregister</translation>
    </message>
    <message>
        <source>1 bit</source>
        <translation>1 Bit</translation>
    </message>
    <message numerus="yes">
        <source>%n bits</source>
        <translation>
            <numerusform>%n Bit</numerusform>
            <numerusform>%n Bit</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarvek::MyApp</name>
    <message>
        <source>Releasing forced outputs before closing</source>
        <translation>Erzwungene Ausgänge werden vor dem Beenden freigegeben</translation>
    </message>
    <message>
        <source>Forced outputs not released</source>
        <translation>Erzwungene Ausgänge nicht freigegeben</translation>
    </message>
    <message>
        <source>These outputs are still forced on the coupler. Check the machine before you leave it.

</source>
        <translation>Diese Ausgänge sind am Koppler noch erzwungen. Prüfen Sie die Maschine, bevor Sie sie verlassen.

</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>tarvek::MyHomePage</name>
    <message>
        <source>No module list was read from the device: a file cannot be checked against it</source>
        <translation>Vom Gerät wurde keine Modulliste gelesen: Eine Datei kann nicht damit abgeglichen werden</translation>
    </message>
    <message>
        <source>Configuration not sent: </source>
        <translation>Konfiguration nicht gesendet: </translation>
    </message>
    <message>
        <source>Configure</source>
        <translation>Konfigurieren</translation>
    </message>
    <message>
        <source>TARVEK Not Connected</source>
        <translation>Kein TARVEK verbunden</translation>
    </message>
    <message>
        <source>Open configuration file</source>
        <translation>Stationsdatei öffnen</translation>
    </message>
    <message>
        <source>Import Configuration: changes</source>
        <translation>Konfiguration importieren: Änderungen</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>Jetzt</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Keine Datei gewählt</translation>
    </message>
    <message>
        <source>This configuration</source>
        <translation>Diese Konfiguration</translation>
    </message>
    <message>
        <source>This station (%1)</source>
        <translation>Diese Station (%1)</translation>
    </message>
    <message>
        <source>Compare with File</source>
        <translation>Mit Datei vergleichen</translation>
    </message>
    <message>
        <source>Connection lost: </source>
        <translation>Verbindung verloren: </translation>
    </message>
    <message>
        <source>Module Configuration</source>
        <translation>Modulkonfiguration</translation>
    </message>
    <message>
        <source>TARVEK Configuration</source>
        <translation>TARVEK-Konfiguration</translation>
    </message>
    <message>
        <source>No TARVEK connected.
The coupler&apos;s settings are shown and edited while connected.</source>
        <translation>Kein TARVEK verbunden.
Die Einstellungen des Kopplers werden angezeigt und bearbeitet, solange er verbunden ist.</translation>
    </message>
    <message>
        <source>Device Alias</source>
        <translation>Gerätename</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>TCP Keepalive Interval</source>
        <translation>TCP-Keepalive-Intervall</translation>
    </message>
    <message>
        <source>Watchdog Timeout Behavior</source>
        <translation>Verhalten bei Watchdog-Ablauf</translation>
    </message>
    <message>
        <source>Edit Configuration</source>
        <translation>Konfiguration bearbeiten</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>No Configuration Needed</source>
        <translation>Keine Konfiguration nötig</translation>
    </message>
    <message>
        <source>Delete slot</source>
        <translation>Steckplatz löschen</translation>
    </message>
    <message>
        <source>Add Slot</source>
        <translation>Steckplatz hinzufügen</translation>
    </message>
    <message>
        <source>Confirm Deletion</source>
        <translation>Löschen bestätigen</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the slot &quot;%1&quot;?</source>
        <translation>Steckplatz „%1“ wirklich löschen?</translation>
    </message>
    <message>
        <source>  Export Configuration</source>
        <translation>  Konfiguration exportieren</translation>
    </message>
    <message>
        <source>  Configure</source>
        <translation>  Konfigurieren</translation>
    </message>
    <message>
        <source>(no alias)</source>
        <translation>(kein Name)</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>exported to %1</source>
        <translation>exportiert nach %1</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>not saved</source>
        <translation>nicht gespeichert</translation>
    </message>
</context>
<context>
    <name>tarvek::MyHomePageActions</name>
    <message>
        <source>TARVEK configuration (*.%1)</source>
        <translation>TARVEK-Stationsdatei (*.%1)</translation>
    </message>
    <message>
        <source>%1

%2

Would you like to disable DHCP and configure a static IP address now?</source>
        <translation>%1

%2

Möchten Sie DHCP jetzt ausschalten und eine feste IP-Adresse einstellen?</translation>
    </message>
    <message>
        <source>Continue with DHCP</source>
        <translation>Mit DHCP fortfahren</translation>
    </message>
    <message>
        <source>Configure Static IP</source>
        <translation>Feste IP einstellen</translation>
    </message>
</context>
<context>
    <name>tarvek::PageBar</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>tarvek::RecentFiles</name>
    <message>
        <source>Browse…</source>
        <translation>Durchsuchen…</translation>
    </message>
    <message>
        <source>%1 no longer exists; removed from the recent files</source>
        <translation>%1 existiert nicht mehr; aus den zuletzt verwendeten Dateien entfernt</translation>
    </message>
</context>
<context>
    <name>tarvek::SafetyBanner</name>
    <message>
        <source>Outputs left forced</source>
        <translation>Ausgänge blieben erzwungen</translation>
    </message>
    <message>
        <source>These outputs of %1 may still hold the values they were forced to when the connection was lost. Write back the values they held before?

%2</source>
        <translation>Diese Ausgänge von %1 haben möglicherweise noch die Werte, auf die sie beim Verbindungsabbruch erzwungen waren. Die vorherigen Werte zurückschreiben?

%2</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Nicht jetzt</translation>
    </message>
    <message>
        <source>Write Back</source>
        <translation>Zurückschreiben</translation>
    </message>
    <message>
        <source>Safety warning</source>
        <translation>Sicherheitswarnung</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Dismiss the safety warning</source>
        <translation>Sicherheitswarnung ausblenden</translation>
    </message>
    <message>
        <source>On the next connection to this coupler you will be offered to write the earlier values back.</source>
        <translation>Bei der nächsten Verbindung mit diesem Koppler wird angeboten, die vorherigen Werte zurückzuschreiben.</translation>
    </message>
    <message>
        <source>%1: write %2 (was forced to %3)</source>
        <translation>%1: %2 schreiben (war erzwungen auf %3)</translation>
    </message>
    <message>
        <source>Earlier output values written back</source>
        <translation>Vorherige Ausgangswerte zurückgeschrieben</translation>
    </message>
    <message>
        <source>Writing back failed: </source>
        <translation>Zurückschreiben fehlgeschlagen: </translation>
    </message>
    <message>
        <source>&lt;b&gt;Outputs may still be forced on %1&lt;/b&gt;</source>
        <translation>&lt;b&gt;Ausgänge an %1 sind möglicherweise noch erzwungen&lt;/b&gt;</translation>
    </message>
</context>
<context>
    <name>tarvek::SlotConfigWidget</name>
    <message>
        <source>No Config Needed</source>
        <translation>Keine Konfiguration nötig</translation>
    </message>
</context>
<context>
    <name>tarvek::UpdateFirmwarePage</name>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Path: No file selected</source>
        <translation>Pfad: keine Datei gewählt</translation>
    </message>
    <message>
        <source>Select firmware file</source>
        <translation>Firmware-Datei wählen</translation>
    </message>
    <message>
        <source>Firmware (*.bin)</source>
        <translation>Firmware (*.bin)</translation>
    </message>
    <message>
        <source>Device N/A</source>
        <translation>Gerät k. A.</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Keine Datei gewählt</translation>
    </message>
    <message>
        <source>Are you sure you want to update the firmware?</source>
        <translation>Firmware wirklich aktualisieren?</translation>
    </message>
    <message>
        <source> Select File</source>
        <translation> Datei wählen</translation>
    </message>
    <message>
        <source>  Update Firmware</source>
        <translation>  Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Not accepted: %1</source>
        <translation>Nicht angenommen: %1</translation>
    </message>
</context>
</TS>
