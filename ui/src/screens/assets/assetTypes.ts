// The fixed-asset records the screen reads from the back end.

export interface Asset {
  id: string;
  assetCode: string;
  description: string;
  accountId: string;
  dateOfAcquisition: string;
  startUpDate: string;
  acquisitionCost: string;
  lifeMonths: number;
  depreciationMethod: string;
  disposalDate: string | null;
  subgroup?: string | null;
  isNew?: boolean;
  active: boolean;
}

export interface RunState {
  assetId: string;
  assetCode: string;
  description: string;
  monthlyCharge: string;
  accumulated: string;
  bookValue: string;
  expenseAcct: string;
  amortAcct: string;
}

export interface RunResult {
  states: RunState[];
  totalAmount: string;
  posted: boolean;
}
