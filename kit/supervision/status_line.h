#pragma once

void ShowStatusLine();
