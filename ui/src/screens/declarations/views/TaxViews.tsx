// The income-tax views of the reports screen: D100 computed from the books and exported,
// the corrective D710 pre-filled from D100, D700 filled by hand and the yearly D101. Every
// official export asks the user to confirm the figures first.
export { D100View } from "./D100View";
export { D101View } from "./D101View";
export { D700View } from "./D700View";
export { D710View } from "./D710View";
