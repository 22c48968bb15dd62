<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>couplertexts</name>
    <message>
        <source>Offline Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suspended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watchdog Timeout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slot Mismatch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disable Outputs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold Last State</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analog Timeout Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disable outputs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All outputs will be turned off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold last state</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Outputs maintain their last known values</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Analog Timeout Values</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital outputs held, 
Analog outputs set to timeout values as configured</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DHCP Configuration Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device is currently configured for DHCP instead of a static IP address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This may cause connectivity issues after device restart.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::AboutDialog</name>
    <message>
        <source>Save Diagnostic Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diagnostic log not saved: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diagnostic log saved to </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About TARVEK Configurator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new language is used from the next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Documentation and Tutorials:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Learn more about Velmora-Works:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For support, please visit our forum at:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Or contact us by email:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Third-Party Licenses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This software uses the following third-party libraries:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diagnostic Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Diagnostic Log…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::AddSlotDialog</name>
    <message>
        <source>Add a Slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum number of slots reached</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::AnalogOutputConfigWidget</name>
    <message>
        <source>Set Analog Timeout Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When watchdog timeout behavior is set to stop mode, 
analog outputs will be set to the values configured here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valid range: 0-4095</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::AppSideMenu</name>
    <message>
        <source>System Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IO Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modbus Registers Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare with File…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Offline Configuration File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Offline Configuration File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Collapse menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expand menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TARVEK Not Connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::BlinkLedButton</name>
    <message>
        <source>Warning: LED command may not have been received by the device</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::ConfigScreenBuilderWidget</name>
    <message>
        <source>Burnout Detection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Burnout Detection: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Burnout Detection:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperature Unit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperature Unit: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select temperature unit:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the range:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital Filter: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the digital filter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Float Behavior</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Float Behavior: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the float behavior:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ch. select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select range:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::ConfirmWrite</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device configuration not read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device&apos;s configuration could not be read, so what will change cannot be shown:
%1

Write the configuration on screen to the device?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No changes to write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device already holds this configuration.

Write it again anyway?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: changes to write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On the device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To write</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::CouplerCfgPage</name>
    <message>
        <source>Format: xxx.xxx.xxx.xxx (0-255 per segment)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Alias</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot contain spaces. Maximum length: 21 characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable DHCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When enabled, IP configuration will be automatically obtained from a DHCP server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP Keepalive Interval</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time after which an inactive TCP connection will be sent a keepalive packet(s) every second.

• 0: Keepalive disabled (connections remain open indefinitely)
• 1-36000: Keepalive timeout in seconds

Device disconnects if keepalive fails 3 times (3 seconds). Can be reconnected immediately.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set to 0 to disable keepalive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watchdog (Modbus Inactivity) Timeout Behavior</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Determines output behavior on watchdog timeout:
• Set/reset: Write 100-65535ms to Modbus holding register 200
• Disable: Set to 0 (default)
• Triggers: When countdown reaches 0 with no modbus communication</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsaved Changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have unsaved changes. Are you sure you want to leave without saving?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discard Changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration saved successfully</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network configuration changed. The device will restart its network subsystem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offline Mode: nothing is sent to a device. Connect to a TARVEK to change its settings.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::DescriptorTable</name>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Register</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N/A</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::DeviceCard</name>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N/A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alias: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::DeviceText</name>
    <message>
        <source>Initializing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Awaiting Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suspended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watchdog Timeout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slot Mismatch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown Status</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::DifferencesDialog</name>
    <message>
        <source>No differences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::FactoryResetDialog</name>
    <message>
        <source>Factory Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to factory reset the device?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alias: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identify TARVEK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::FactoryResetDialog2</name>
    <message>
        <source>Factory Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identify TARVEK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::FirmwareConfirm</name>
    <message>
        <source>Confirm Firmware Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This process cannot be interrupted once started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::FirmwareUpdateDialog</name>
    <message>
        <source>Update Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::FleetFirmwareDialog</name>
    <message>
        <source>Update Firmware on Selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Update Firmware on %n Device(s)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Select File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select firmware file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware (*.bin)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update the firmware of 1 coupler to %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Update the firmware of %n couplers to %1?</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>version unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updated %1 (%2 s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n devices updated</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>, %1 failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::ForcedOutputsReport</name>
    <message>
        <source>%1: forced to %2%3, held %4 before</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (the write was not confirmed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The coupler disables its outputs %1 after the link went down (as last read).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The coupler holds its outputs when the link goes down (as last read): they stay as forced until they are written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The coupler sets its analog outputs to their timeout values %1 after the link went down (as last read); other outputs keep their state.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What the coupler does when the link goes down is not known.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::InitialMenuOptionsPage</name>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual IP Address Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reply Timeout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A request without a reply after this time ends the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan for Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching for devices on the network...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No device found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select for &quot;Update Firmware on Selected…&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Firmware on Selected…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid IP address format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not find device at </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Found device: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error getting system status: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::IoCfgPage</name>
    <message>
        <source>IO Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration not sent: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TARVEK got configured!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::IoCheckPage</name>
    <message>
        <source>Forcing outputs moves the machine connected to them. Make sure nobody and nothing can be hurt before you go on. Every force is released when you leave the I/O check.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rate (per second)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Release All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slot %1 %2 channel %3 (%4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forces not released: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FORCED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection was lost while they were forced: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stale: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stale: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force outputs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not released: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::IoConfigRules</name>
    <message>
        <source>Please enter a valid number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value must not exceed %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::IoTrendPlot</name>
    <message>
        <source>now</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::Language</name>
    <message>
        <source>System default</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::LinkLocalDialog</name>
    <message>
        <source>The IP address </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>APIPA Address Detected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy IP address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>APIPA Address: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP address copied to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::MbMapPage</name>
    <message>
        <source>Modbus Mapping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Modbus mapping to CSV file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV files (*.%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::MbMapText</name>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Coil</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Holding Register</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input Register</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TARVEK Registers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discrete Input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discrete Output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analog Input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analog Output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status Register</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::MyApp</name>
    <message>
        <source>Releasing forced outputs before closing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forced outputs not released</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These outputs are still forced on the coupler. Check the machine before you leave it.

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::MyHomePage</name>
    <message>
        <source>No module list was read from the device: a file cannot be checked against it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration not sent: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TARVEK Not Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open configuration file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Configuration: changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This station (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare with File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection lost: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TARVEK Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No TARVEK connected.
The coupler&apos;s settings are shown and edited while connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Alias</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP Keepalive Interval</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watchdog Timeout Behavior</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Configuration Needed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Slot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm Deletion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete the slot &quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::MyHomePageActions</name>
    <message>
        <source>TARVEK configuration (*.%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1

%2

Would you like to disable DHCP and configure a static IP address now?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue with DHCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configure Static IP</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::PageBar</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::RecentFiles</name>
    <message>
        <source>Browse…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 no longer exists; removed from the recent files</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::SafetyBanner</name>
    <message>
        <source>Outputs left forced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These outputs of %1 may still hold the values they were forced to when the connection was lost. Write back the values they held before?

%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safety warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dismiss the safety warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On the next connection to this coupler you will be offered to write the earlier values back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: write %2 (was forced to %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Earlier output values written back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing back failed: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::SlotConfigWidget</name>
    <message>
        <source>No Config Needed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvek::UpdateFirmwarePage</name>
    <message>
        <source>Update Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path: No file selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select firmware file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware (*.bin)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device N/A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to update the firmware?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
