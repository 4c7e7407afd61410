#pragma once

// How a logon form is used: fumConfig tests the connection, fumSingleLogon
// closes after connecting, fumMultiLogon stays open, fumSwitchLogon hides the
// connect controls.
enum TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };
