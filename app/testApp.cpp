#include "testApp.h"

#include "ofAppRunner.h"

void testApp::setup() { ofSetFrameRate(30); }

void testApp::update() {}

void testApp::draw() {}
