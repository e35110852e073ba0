#pragma once

/// The pass flow: introduction, test, scoring and results menu, until the person has had enough.

extern bool FirstTime;
extern bool QuitRequested;

/// Start-up: console and printer channel.
void StartUp();
/// One pass of the test.
void RunPass();
/// First pass: the introduction, loading, start question and name. Every pass: the test screen.
void ShowIntroduction();
/// The report on screen, print and save questions, the repeat question.
void ShowResultsMenu();
